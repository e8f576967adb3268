// Everything the shell knows at start-up, fixed at build time.
#pragma once

#include <string>

#include "shell/asset_table.hpp"

namespace norvek {

struct WindowSettings {
  std::string label = "main";
  std::string start_page = "index.html";
  std::string title = "Norvek Pro";
  int width = 1280;
  int height = 800;
  int min_width = 960;
  int min_height = 640;
  // #062318, fully opaque, shown until the first page paints.
  double background_red = 0x06 / 255.0;
  double background_green = 0x23 / 255.0;
  double background_blue = 0x18 / 255.0;
  bool resizable = true;
  bool decorations = true;
  bool zoom_shortcuts = false;
};

// The program's version, given by the build (CMake's project version).
const char* program_version();

struct AppContext {
  std::string product_name = "Norvek Pro Desktop";
  std::string version = program_version();
  std::string identifier = "com.ostravin.norvekpro.desktop";
  std::string package_name = "norvek-desktop";
  std::string description = "Norvek Pro para Windows";
  std::string scheme = "norvek";  // origin norvek://localhost
  std::string host = "localhost";
  WindowSettings window;
  AssetTable assets;

  explicit AppContext(const AssetTableData& table) : assets(table) {}
};

// Builds the context; throws std::runtime_error with a one-line message on failure.
AppContext build_app_context();

}  // namespace norvek
