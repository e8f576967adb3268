// asset-pack --in <folder> --out <dir> --symbol <name> --quality <0..11>
// Writes <dir>/assets.bin, asset_index.cpp and asset_blob.S.
#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>

#include "packer.hpp"

namespace fs = std::filesystem;

namespace {

// Compares the whole existing file with the new bytes and rewrites it only when they differ. A
// file that can't be opened, such as one not yet created, goes straight to the write. The inner
// scope closes the input stream before the same path is opened again with truncation.
void write_if_changed(const fs::path& p, const std::string& bytes) {
  {
    std::ifstream in(p, std::ios::binary);
    if (in) {
      std::ostringstream s;
      s << in.rdbuf();
      if (s.str() == bytes) {
        // Same bytes: only refresh the time so the build sees the outputs as current.
        fs::last_write_time(p, fs::file_time_type::clock::now());
        return;
      }
    }
  }
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

}  // namespace

int main(int argc, char** argv) {
  std::map<std::string, std::string> args;
  // Arguments are read as name and value pairs. A repeated name keeps its last value, and a
  // trailing name without a value is dropped, so it ends in the usage message if it was required.
  for (int i = 1; i + 1 < argc; i += 2) args[argv[i]] = argv[i + 1];
  for (const char* k : {"--in", "--out", "--symbol", "--quality"}) {
    if (!args.count(k)) {
      std::cerr << "usage: asset-pack --in DIR --out DIR --symbol NAME --quality Q\n";
      return 2;
    }
  }
  try {
    const fs::path in = args["--in"];
    const fs::path out = args["--out"];
    if (!fs::is_directory(in)) throw std::runtime_error("not a folder: " + in.string());
    fs::create_directories(out);
    const fs::path blob = fs::absolute(out / "assets.bin");
    // std::stoi throws on text that isn't a number; the catch below turns that into exit code 1,
    // while missing arguments give 2.
    auto files = norvek::pack::pack_folder(in, std::stoi(args["--quality"]));
    const auto outputs = norvek::pack::render_outputs(std::move(files), args["--symbol"], blob);
    write_if_changed(blob, outputs.blob);
    write_if_changed(out / "asset_index.cpp", outputs.index_cpp);
    write_if_changed(out / "asset_blob.S", outputs.blob_asm);
  } catch (const std::exception& e) {
    std::cerr << "asset-pack: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
