// The serial ports a person authorised in the chooser, kept in a small JSON file of the data
// directory so that the page finds them again after a restart, as browsers remember them.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "shell/serial_protocol.hpp"

namespace norvek::serial {

class SerialPortStore {
 public:
  // Reads the file; a missing or damaged file only means no port is authorised yet.
  explicit SerialPortStore(std::filesystem::path file);

  const std::vector<PortDescription>& ports() const { return ports_; }
  const PortDescription* find(std::string_view path) const;

  // Adds the port, or refreshes what is known of it (it keeps its place), and saves.
  const PortDescription& authorise(PortDescription port);
  void forget(std::string_view path);

 private:
  void load();
  void save() const;

  std::filesystem::path file_;
  std::vector<PortDescription> ports_;
};

}  // namespace norvek::serial
