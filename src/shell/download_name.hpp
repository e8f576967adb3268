// Names under which downloads are saved: the page's suggestion reduced to one plain file name
// that every desktop accepts, and the numbered names that keep an earlier file.
#pragma once

#include <string>
#include <string_view>

namespace norvek {

// No folders, no hidden or device names, no characters Windows refuses, at most 255 bytes;
// "descarga" when nothing is left.
std::string safe_download_name(std::string_view suggested);

// "ventas.xlsx", 2 → "ventas (2).xlsx"; the number goes before the extension.
std::string numbered_download_name(std::string_view name, int number);

// The folder downloads go to: the desktop's download folder (XDG user dirs) when it names one;
// "Descargas" in the home folder when it does not, or names the home folder itself (which is how
// a disabled entry reads), so a file never lands loose in the home folder.
std::string download_folder(const char* xdg_download_dir, std::string_view home);

}  // namespace norvek
