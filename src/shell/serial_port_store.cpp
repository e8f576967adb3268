/*
 * Keeps the authorised ports in memory, in the order they were first added, and mirrors them in a
 * JSON file. The constructor fills the list from disk and lookups read only memory, while a change
 * rewrites the whole file. The path is the key: loading and authorising both keep a single entry
 * for each one. A failed save is only reported on stderr, and the list in memory stays changed.
 */
#include "shell/serial_port_store.hpp"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <system_error>
#include <utility>

namespace norvek::serial {

using nlohmann::json;

SerialPortStore::SerialPortStore(std::filesystem::path file) : file_(std::move(file)) { load(); }

// The pointer leads into ports_, so a later authorise or forget can invalidate it.
const PortDescription* SerialPortStore::find(std::string_view path) const {
  const auto it = std::find_if(ports_.begin(), ports_.end(),
                               [&](const PortDescription& port) { return port.path == path; });
  return it == ports_.end() ? nullptr : &*it;
}

const PortDescription& SerialPortStore::authorise(PortDescription port) {
  auto it = std::find_if(ports_.begin(), ports_.end(),
                         [&](const PortDescription& known) { return known.path == port.path; });
  if (it == ports_.end()) {
    ports_.push_back(std::move(port));
    // push_back may have moved the whole vector, so the iterator is taken afresh.
    it = std::prev(ports_.end());
  } else {
    // A port seen again without its USB details (unplugged a moment) keeps the ones it had.
    if (port.usb_vendor_id) {
      // Both ids change together, so a new vendor is never paired with the product of an earlier
      // device.
      it->usb_vendor_id = port.usb_vendor_id;
      it->usb_product_id = port.usb_product_id;
    }
    if (!port.name.empty()) it->name = std::move(port.name);
  }
  save();
  return *it;
}

void SerialPortStore::forget(std::string_view path) {
  const auto before = ports_.size();
  ports_.erase(std::remove_if(ports_.begin(), ports_.end(),
                              [&](const PortDescription& port) { return port.path == path; }),
               ports_.end());
  if (ports_.size() != before) save();
}

void SerialPortStore::load() {
  std::ifstream in(file_, std::ios::binary);
  if (!in) return;
  // With exceptions off, broken JSON gives a discarded value, which the is_object test below turns
  // away.
  const json stored = json::parse(in, nullptr, false);
  if (!stored.is_object() || !stored.contains("ports") || !stored["ports"].is_array()) return;
  const auto id_of = [](const json& entry, const char* key) -> std::optional<int> {
    const auto it = entry.find(key);
    if (it == entry.end() || !it->is_number_integer()) return std::nullopt;
    const auto value = it->get<long long>();
    // USB ids have 16 bits: 65535 is kept, while 65536 or -1 counts as no id and the port itself
    // still loads.
    if (value < 0 || value > 0xFFFF) return std::nullopt;
    return static_cast<int>(value);
  };
  for (const auto& entry : stored["ports"]) {
    if (!entry.is_object() || !entry.contains("path") || !entry["path"].is_string()) continue;
    PortDescription port{entry["path"].get<std::string>(),
                         id_of(entry, "usbVendorId"),
                         id_of(entry, "usbProductId"),
                         {}};
    // For a path listed twice the first entry wins.
    if (port.path.empty() || find(port.path)) continue;
    if (entry.contains("name") && entry["name"].is_string()) port.name = entry["name"];
    ports_.push_back(std::move(port));
  }
}

void SerialPortStore::save() const {
  json list = json::array();
  for (const auto& port : ports_) {
    json entry{{"path", port.path}};
    if (port.usb_vendor_id) entry["usbVendorId"] = *port.usb_vendor_id;
    if (port.usb_product_id) entry["usbProductId"] = *port.usb_product_id;
    if (!port.name.empty()) entry["name"] = port.name;
    list.push_back(std::move(entry));
  }
  const std::string text =
      json{{"ports", list}}.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
  // Written beside the file and renamed over it, so a crash never leaves half a file.
  std::error_code error;
  std::filesystem::create_directories(file_.parent_path(), error);
  auto partial = file_;
  partial += ".partial";
  {
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    out << text;
    // A failed open or write ends here, before the rename, so the previous file survives.
    if (!out.flush()) {
      std::cerr << "could not save the authorised serial ports to " << file_ << "\n";
      return;
    }
  }
  std::filesystem::rename(partial, file_, error);
  if (error) std::cerr << "could not save the authorised serial ports to " << file_ << "\n";
}

}  // namespace norvek::serial
