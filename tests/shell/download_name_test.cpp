// Suggested download names → the file name saved, and the names that keep an earlier file.
#include <gtest/gtest.h>

#include <string>

#include "shell/download_name.hpp"

namespace {

using norvek::download_folder;
using norvek::numbered_download_name;
using norvek::safe_download_name;

struct NameCase {
  std::string suggested;
  std::string saved;
};

void PrintTo(const NameCase& c, std::ostream* os) { *os << c.suggested.substr(0, 60); }

class SafeDownloadName : public testing::TestWithParam<NameCase> {};

TEST_P(SafeDownloadName, KeepsOnePlainName) {
  EXPECT_EQ(safe_download_name(GetParam().suggested), GetParam().saved);
}

const std::string kLong = std::string(300, 'a');
// 200 two-byte letters: a cut at 255 bytes would fall inside the 128th.
const std::string kLongAccents = [] {
  std::string s;
  for (int i = 0; i < 200; ++i) s += "ñ";
  return s;
}();

INSTANTIATE_TEST_SUITE_P(
    Names, SafeDownloadName,
    testing::Values(NameCase{"kardex 2026-03.xlsx", "kardex 2026-03.xlsx"},
                    NameCase{"señor ñandú.pdf", "señor ñandú.pdf"},
                    // Folders never leave the download folder.
                    NameCase{"../../.bashrc", "bashrc"},
                    NameCase{"..\\..\\Windows\\win.ini", "win.ini"},
                    NameCase{"/etc/passwd", "passwd"}, NameCase{"carpeta/", "descarga"},
                    NameCase{"", "descarga"}, NameCase{"...", "descarga"},
                    NameCase{" . ", "descarga"},
                    // What Windows refuses or drops.
                    NameCase{"ticket: 001?.pdf", "ticket_ 001_.pdf"},
                    NameCase{"a<b>c|d*e\"f.txt", "a_b_c_d_e_f.txt"},
                    NameCase{"línea\nnueva\t.txt", "línea_nueva_.txt"},
                    NameCase{"reporte.pdf. . ", "reporte.pdf"}, NameCase{"CON", "_CON"},
                    NameCase{"nul.txt", "_nul.txt"}, NameCase{"com1.tar.gz", "_com1.tar.gz"},
                    NameCase{"console.txt", "console.txt"},
                    // Too long for a file system: the start and the extension stay.
                    NameCase{kLong + ".xlsx", std::string(250, 'a') + ".xlsx"},
                    NameCase{kLongAccents + ".pdf", kLongAccents.substr(0, 250) + ".pdf"},
                    NameCase{kLong, std::string(255, 'a')}));

TEST(NumberedDownloadName, PutsTheNumberBeforeTheExtension) {
  const struct {
    const char* name;
    int number;
    const char* numbered;
  } cases[] = {{"ventas.xlsx", 1, "ventas (1).xlsx"},
               {"ventas.xlsx", 12, "ventas (12).xlsx"},
               {"sin extension", 2, "sin extension (2)"},
               {"copia.tar.gz", 1, "copia.tar (1).gz"}};
  for (const auto& c : cases) {
    EXPECT_EQ(numbered_download_name(c.name, c.number), c.numbered) << c.name;
  }
}

TEST(NumberedDownloadName, StaysWithinTheFileSystemLimitCuttingBetweenLetters) {
  const std::string longest = safe_download_name(kLongAccents + ".pdf");
  ASSERT_EQ(longest.size(), 254u);
  // 255 bytes leave 247 for the stem: one byte into the 124th "ñ", which goes whole.
  EXPECT_EQ(numbered_download_name(longest, 1), kLongAccents.substr(0, 246) + " (1).pdf");
  EXPECT_EQ(numbered_download_name(longest, 1000).size(), 255u);
}

}  // namespace

TEST(DownloadFolder, TheDesktopsFolderElseDescargasInTheHome) {
  EXPECT_EQ(download_folder("/home/cajera/Descargas", "/home/cajera"), "/home/cajera/Descargas");
  EXPECT_EQ(download_folder("/home/cajera/Downloads/", "/home/cajera"), "/home/cajera/Downloads");
  // No user-dirs file, an empty entry, or an entry that is the home folder (a disabled one).
  EXPECT_EQ(download_folder(nullptr, "/home/cajera"), "/home/cajera/Descargas");
  EXPECT_EQ(download_folder("", "/home/cajera/"), "/home/cajera/Descargas");
  EXPECT_EQ(download_folder("/home/cajera/", "/home/cajera"), "/home/cajera/Descargas");
  EXPECT_EQ(download_folder(nullptr, "/"), "/Descargas");
}
