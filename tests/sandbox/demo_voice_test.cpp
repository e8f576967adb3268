// What the demo's speech service hears: the last spoken line of the file the person edits.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "realtime/demo_voice.hpp"

namespace {

using norvek::sandbox::realtime::kDemoHeardFile;
using norvek::sandbox::realtime::kMaxDemoReadBytes;
using norvek::sandbox::realtime::last_spoken_line;
using norvek::sandbox::realtime::read_demo_heard;

// The second case pins the trimming: "  paga con yape  \r\n\n\n" is heard as "paga con yape", so
// indentation, trailing spaces, the carriage return and later blank lines all go. Text holding
// nothing but blanks and comments gives nullopt, not an empty string.
TEST(DemoVoice, HearsTheLastLineThatIsNeitherBlankNorAComment) {
  const struct {
    const char* text;
    std::optional<std::string> heard;
  } cases[] = {
      {"agrega dos panes en boleta\n", "agrega dos panes en boleta"},
      {"# lo que se escucha\nagrega dos panes\n  paga con yape  \r\n\n\n", "paga con yape"},
      {"agrega un queso\n# ya no\n", "agrega un queso"},
      {"uno\ndos", "dos"},
      {"", std::nullopt},
      {"\n \n# solo un comentario\n", std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(last_spoken_line(c.text), c.heard) << c.text;
}

TEST(DemoVoice, ReadsTheFileAtEachCommitAndOnlyItsEnd) {
  // The process id in the name keeps two test processes running at once from sharing a folder.
  const auto folder =
      std::filesystem::temp_directory_path() / ("norvek-demo-voz-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  EXPECT_EQ(read_demo_heard(folder), std::nullopt) << "no file yet";
  { std::ofstream(folder / kDemoHeardFile) << "agrega dos panes en boleta\n"; }
  EXPECT_EQ(read_demo_heard(folder), "agrega dos panes en boleta");
  {
    std::ofstream out(folder / kDemoHeardFile, std::ios::app);
    // The filler is twice the read limit, so the first order falls outside the part that is read.
    // The newline after it puts the new order on a line of its own.
    out << std::string(kMaxDemoReadBytes * 2, 'x') << "\nvende media de queso\n";
  }
  EXPECT_EQ(read_demo_heard(folder), "vende media de queso") << "a line appended while it runs";
  std::filesystem::remove_all(folder);
}

}  // namespace
