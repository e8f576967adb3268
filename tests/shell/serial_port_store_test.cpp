// The authorised serial ports survive a restart; a damaged file never stops the shell.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "shell/serial_port_store.hpp"

namespace {

namespace fs = std::filesystem;
using norvek::serial::PortDescription;
using norvek::serial::SerialPortStore;

// Gives each test a folder of its own, named after the random seed and the test, so tests running
// side by side do not share a file.
class SerialPortStoreTest : public testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::temp_directory_path() /
              ("norvek-ports-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
               "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // The seed can be the same from one run to the next, so a folder left by an interrupted run
    // must go first or its ports would be loaded.
    fs::remove_all(folder_);
    // The data folder is deliberately not created here; a store that saves for the first time has
    // to make it.
    file_ = folder_ / "data" / "serial-ports.json";
  }
  void TearDown() override { fs::remove_all(folder_); }

  void write_file(const std::string& text) {
    fs::create_directories(file_.parent_path());
    // The stream is a temporary, closed at the end of this statement, so the text is in the file
    // before a store opens it.
    std::ofstream(file_) << text;
  }

  fs::path folder_;
  fs::path file_;
};

TEST_F(SerialPortStoreTest, AuthorisedPortsComeBackInTheirOrderAfterARestart) {
  {
    // The inner block ends this store's life before the next one is built, so what the second
    // store knows can come only from the file.
    SerialPortStore store(file_);
    store.authorise({"/dev/ttyUSB0", 0x0416, 0x5011, "POS-80"});
    store.authorise({"/dev/rfcomm0", std::nullopt, std::nullopt, ""});
    // Seen again without USB details: what was known stays, and so does its place.
    store.authorise({"/dev/ttyUSB0", std::nullopt, std::nullopt, ""});
  }
  SerialPortStore again(file_);
  ASSERT_EQ(again.ports().size(), 2u);
  EXPECT_EQ(again.ports()[0].path, "/dev/ttyUSB0");
  EXPECT_EQ(again.ports()[0].usb_vendor_id, 0x0416);
  EXPECT_EQ(again.ports()[0].usb_product_id, 0x5011);
  EXPECT_EQ(again.ports()[0].name, "POS-80");
  EXPECT_EQ(again.ports()[1].path, "/dev/rfcomm0");
  EXPECT_FALSE(again.ports()[1].usb_vendor_id);

  // The third store opens while this one is still alive, which proves that forget saves at once
  // and not on destruction.
  again.forget("/dev/ttyUSB0");
  EXPECT_EQ(again.find("/dev/ttyUSB0"), nullptr);
  SerialPortStore third(file_);
  ASSERT_EQ(third.ports().size(), 1u);
  EXPECT_EQ(third.ports()[0].path, "/dev/rfcomm0");
  // The += appends to the file name itself, giving "serial-ports.json.partial". No such file may
  // remain after saving.
  EXPECT_FALSE(fs::exists(fs::path(file_) += ".partial"));
}

TEST_F(SerialPortStoreTest, DamagedEntriesAreSkipped) {
  // Whole files that cannot be used: JSON cut short, a list at the top, ports that are not a list,
  // and bytes that are not UTF-8. Each gives an empty store without an exception.
  for (const std::string& text :
       {std::string("{\"ports\": [ {\"path\": \"/dev/tty"), std::string("[]"),
        std::string("{\"ports\": {}}"), std::string("\xff\xfe garbage")}) {
    write_file(text);
    SerialPortStore store(file_);
    EXPECT_TRUE(store.ports().empty()) << text;
  }
  // Of six entries two survive. The number 7, the numeric path and the empty path are dropped. The
  // first ttyS0 stays but loses its text vendor, its product 99999, which is past the 16-bit limit
  // of 65535, and its numeric name. The second ttyS0 is a duplicate, and ttyS1 keeps its vendor
  // 1046.
  write_file(R"({"ports": [7, {"path": 3}, {"path": ""}, {"path": "/dev/ttyS0",
               "usbVendorId": "0416", "usbProductId": 99999, "name": 5},
               {"path": "/dev/ttyS0"}, {"path": "/dev/ttyS1", "usbVendorId": 1046}]})");
  SerialPortStore store(file_);
  ASSERT_EQ(store.ports().size(), 2u);
  EXPECT_EQ(store.ports()[0].path, "/dev/ttyS0");
  EXPECT_FALSE(store.ports()[0].usb_vendor_id);
  EXPECT_FALSE(store.ports()[0].usb_product_id);
  EXPECT_EQ(store.ports()[0].name, "");
  EXPECT_EQ(store.ports()[1].usb_vendor_id, 1046);
}

}  // namespace
