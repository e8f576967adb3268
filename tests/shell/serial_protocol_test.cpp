// What the serial bridge accepts from a page, and what it refuses before any port is touched.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <variant>

#include "shell/serial_protocol.hpp"

namespace {

namespace serial = norvek::serial;
using nlohmann::json;

// Passed to the parser both as the default sender and as the origin it has to match, so a test
// that names neither gets past the origin checks and reaches the rule it is about.
constexpr const char* kOrigin = "norvek://localhost";
constexpr const char* kPage = "norvek://localhost/norvek.html";

// Runs a message through the real parser. The expected origin is fixed to kOrigin, while sender
// and view can be replaced one at a time to try the two origin checks separately.
serial::Request parse(const std::string& message, const std::string& sender = kOrigin,
                      const std::string& view = kPage) {
  return serial::parse_request(message, sender, view, kOrigin);
}

// Base64 text of `bytes` zero bytes.
std::string base64_of_size(std::size_t bytes) {
  // Base64 turns three bytes into four characters, and 'A' stands for six zero bits. Dividing
  // before multiplying drops the incomplete group, which the next two lines add with its padding:
  // 4 bytes give "AAAA" and then "AA==", 8 characters that decode to 4 zero bytes.
  std::string text(bytes / 3 * 4, 'A');
  if (bytes % 3 == 1) text += "AA==";
  if (bytes % 3 == 2) text += "AAA=";
  return text;
}

// One row of the refusal table: the message, where it claims to come from, what the window shows,
// and the error name expected. The message is an owning string because some rows are built by
// concatenation.
struct Refusal {
  const char* label;
  std::string message;
  std::string sender;
  std::string view;
  std::string name;  // expected DOMException name
};

// GoogleTest finds this overload through the namespace of Refusal and prints the label for a
// failing row. Without it the report would show the raw bytes of the struct.
void PrintTo(const Refusal& c, std::ostream* os) { *os << c.label; }

class RefusedRequest : public testing::TestWithParam<Refusal> {};

// Runs once per row of the table below. The assertion on the pointer has to stop the test there,
// because get_if gives null when the request was accepted and the next lines dereference it.
TEST_P(RefusedRequest, AnswersWithTheStandardErrorName) {
  const auto& c = GetParam();
  const auto result = parse(c.message, c.sender, c.view);
  const auto* failure = std::get_if<serial::Failure>(&result);
  ASSERT_NE(failure, nullptr) << "accepted";
  EXPECT_EQ(failure->name, c.name);
  // The wording of the message is left free; only its presence is required, while the name is
  // compared exactly.
  EXPECT_FALSE(failure->message.empty());
}

// Left without its closing brace so that a row can append one more member, as in kOpen +
// ,"dataBits":6}. Whoever uses it has to add the brace, otherwise the text is refused as bad JSON
// and the setting is not tested.
const std::string kOpen = R"({"op":"open","port":"/dev/ttyUSB0","baudRate":9600)";

// Each row breaks one rule and keeps the rest acceptable, so the name points at that rule. The
// look-alike host begins with the whole of kOrigin, which a plain prefix comparison would accept.
// "null" is what browsers send as the origin of an opaque page. The baud rate 4294967296 is 2 to
// the power 32, which would become 0 if it were cut to 32 bits. An unknown operation gets a name
// of its own, apart from the TypeError of malformed input.
INSTANTIATE_TEST_SUITE_P(
    Serial, RefusedRequest,
    testing::Values(
        Refusal{"bad JSON", "{\"op\":\"list\"", kOrigin, kPage, "TypeError"},
        Refusal{"not an object", "[\"list\"]", kOrigin, kPage, "TypeError"},
        Refusal{"no op", "{}", kOrigin, kPage, "TypeError"},
        Refusal{"op not a text", R"({"op":1})", kOrigin, kPage, "TypeError"},
        Refusal{"unknown op", R"({"op":"read"})", kOrigin, kPage, "NotSupportedError"},
        Refusal{"foreign sender", R"({"op":"list"})", "http://127.0.0.1:8080", kPage,
                "SecurityError"},
        Refusal{"opaque sender", R"({"op":"list"})", "null", kPage, "SecurityError"},
        Refusal{"window shows another site", R"({"op":"list"})", kOrigin,
                "https://example.com/norvek.html", "SecurityError"},
        Refusal{"look-alike host", R"({"op":"list"})", kOrigin,
                "norvek://localhost.example.com/index.html", "SecurityError"},
        Refusal{"blank window", R"({"op":"list"})", kOrigin, "about:blank", "SecurityError"},
        Refusal{"baud rate 0", R"({"op":"open","port":"/dev/ttyUSB0","baudRate":0})", kOrigin,
                kPage, "TypeError"},
        Refusal{"baud rate missing", R"({"op":"open","port":"/dev/ttyUSB0"})", kOrigin, kPage,
                "TypeError"},
        Refusal{"baud rate past int", R"({"op":"open","port":"/x","baudRate":4294967296})", kOrigin,
                kPage, "TypeError"},
        Refusal{"baud rate as text", R"({"op":"open","port":"/x","baudRate":"9600"})", kOrigin,
                kPage, "TypeError"},
        Refusal{"data bits 6", kOpen + R"(,"dataBits":6})", kOrigin, kPage, "TypeError"},
        Refusal{"stop bits 3", kOpen + R"(,"stopBits":3})", kOrigin, kPage, "TypeError"},
        Refusal{"parity mark", kOpen + R"(,"parity":"mark"})", kOrigin, kPage, "TypeError"},
        Refusal{"flow control xon", kOpen + R"(,"flowControl":"software"})", kOrigin, kPage,
                "TypeError"},
        Refusal{"open without port", R"({"op":"open","baudRate":9600})", kOrigin, kPage,
                "TypeError"},
        Refusal{"write without handle", R"({"op":"write","data":"AA=="})", kOrigin, kPage,
                "TypeError"},
        Refusal{"write to handle 0", R"({"op":"write","handle":0,"data":"AA=="})", kOrigin, kPage,
                "TypeError"},
        Refusal{"write of bad base64", R"({"op":"write","handle":1,"data":"A*=="})", kOrigin, kPage,
                "TypeError"},
        Refusal{"oversized write",
                R"({"op":"write","handle":1,"data":")" +
                    base64_of_size(serial::kMaxWriteBytes + 1) + "\"}",
                kOrigin, kPage, "QuotaExceededError"},
        Refusal{"close without handle", R"({"op":"close"})", kOrigin, kPage, "TypeError"},
        Refusal{"forget without port", R"({"op":"forget","port":""})", kOrigin, kPage,
                "TypeError"}),
    [](const testing::TestParamInfo<Refusal>& info) {
      // GoogleTest accepts only letters, digits and underscores here, so "baud rate 0" becomes
      // baud_rate_0. Labels must still differ after the replacement, because duplicate test names
      // are rejected.
      std::string name = info.param.label;
      for (char& c : name) {
        // isalnum is undefined for negative values, and a plain char may be signed, hence the
        // cast.
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST(SerialRequest, OpenTakesTheLineSettingsOrTheirDefaults) {
  // Only the brace is added, so whatever is not port or baud rate comes from the defaults. The
  // baud rate has none: the table above refuses an open request that lacks it.
  const auto defaults = parse(kOpen + "}");
  // The pointer refers into the variant, so the result is kept in a named variable for as long as
  // the pointer is used.
  const auto* open = std::get_if<serial::OpenPort>(&defaults);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->path, "/dev/ttyUSB0");
  EXPECT_EQ(open->settings.baud_rate, 9600);
  EXPECT_EQ(open->settings.data_bits, 8);
  EXPECT_EQ(open->settings.stop_bits, 1);
  EXPECT_EQ(open->settings.parity, "none");
  EXPECT_FALSE(open->settings.hardware_flow);

  // All five settings differ from those of the first request, so a member that the parser ignored
  // would show up as the old value.
  const auto chosen =
      parse(R"({"op":"open","port":"/dev/rfcomm0","baudRate":115200,"dataBits":7,"stopBits":2,)"
            R"("parity":"odd","flowControl":"hardware"})");
  open = std::get_if<serial::OpenPort>(&chosen);
  ASSERT_NE(open, nullptr);
  EXPECT_EQ(open->settings.baud_rate, 115200);
  EXPECT_EQ(open->settings.data_bits, 7);
  EXPECT_EQ(open->settings.stop_bits, 2);
  EXPECT_EQ(open->settings.parity, "odd");
  EXPECT_TRUE(open->settings.hardware_flow);
}

TEST(SerialRequest, WriteCarriesTheDecodedBytes) {
  // ESC p 0 25 250: the cash-drawer kick, as the page encodes it.
  const auto result = parse(R"({"op":"write","handle":3,"data":"G3AAGfo="})");
  const auto* write = std::get_if<serial::WritePort>(&result);
  ASSERT_NE(write, nullptr);
  EXPECT_EQ(write->handle, 3);
  // The length is given because the third byte is zero; without it the string would end after two
  // bytes. "G3AA" decodes to 1b 70 00 and "Gfo=" to 19 fa.
  EXPECT_EQ(write->bytes, std::string("\x1b\x70\x00\x19\xfa", 5));

  // Exactly the limit is still one write.
  const auto largest = parse(R"({"op":"write","handle":1,"data":")" +
                             base64_of_size(serial::kMaxWriteBytes) + "\"}");
  const auto* write_largest = std::get_if<serial::WritePort>(&largest);
  ASSERT_NE(write_largest, nullptr);
  // The limit applies to the decoded bytes, not to the base64 text, which is about a third longer.
  // One byte more is the oversized write in the refusal table.
  EXPECT_EQ(write_largest->bytes.size(), serial::kMaxWriteBytes);
}

TEST(SerialRequest, OriginOfAddresses) {
  // The origin is the scheme, the host and a port if there is one; it ends at the first slash or
  // question mark after the host. Addresses without a host give an empty text, which can't equal
  // kOrigin.
  for (const auto& [uri, origin] : std::vector<std::pair<std::string, std::string>>{
           {"norvek://localhost/index.html", "norvek://localhost"},
           {"norvek://localhost", "norvek://localhost"},
           {"norvek://localhost?x", "norvek://localhost"},
           {"http://127.0.0.1:8080/a/b", "http://127.0.0.1:8080"},
           {"about:blank", ""},
           {"data:text/html,<b>", ""},
           {"norvek:///index.html", ""},
           {"", ""}}) {
    EXPECT_EQ(serial::origin_of(uri), origin) << uri;
  }
}

TEST(SerialAnswer, PagesReceiveTypedJson) {
  // JSON has no hexadecimal numbers, so the expected answer holds the ids in decimal: 0x0416 is
  // 1046 and 0x5011 is 20497.
  const serial::PortDescription usb{"/dev/ttyUSB0", 0x0416, 0x5011, "POS-80"};
  // Absent ids and an empty name must be left out of the answer altogether, not sent as null or as
  // an empty text.
  const serial::PortDescription pty{"/dev/pts/4", std::nullopt, std::nullopt, ""};
  // Both sides are parsed before they are compared, so member order and spacing don't matter, but
  // an extra or missing member does.
  EXPECT_EQ(json::parse(serial::list_answer({usb, pty})),
            json::parse(R"({"ok":true,"ports":[)"
                        R"({"port":"/dev/ttyUSB0","usbVendorId":1046,"usbProductId":20497,)"
                        R"("name":"POS-80"},{"port":"/dev/pts/4"}]})"));
  const auto opened = json::parse(serial::open_answer(7));
  EXPECT_EQ(opened.at("handle"), 7);
  // Written as a literal on purpose: a change of the limit that pages are told about has to be
  // made here too.
  EXPECT_EQ(opened.at("maxWrite"), 1048576);
  // Opening a port also hands the page the text for a write that is too large. It is compared with
  // the failure itself, so the two can't drift apart.
  EXPECT_EQ(opened.at("maxWriteMessage"), serial::failures::too_large().message);
  EXPECT_EQ(json::parse(serial::failure_answer(serial::failures::too_large())).at("name"),
            "QuotaExceededError");
  // A device name that is not UTF-8 still gives valid JSON.
  const serial::PortDescription odd{"/dev/ttyS0", std::nullopt, std::nullopt, "caf\xe9"};
  // The byte e9 alone is not valid UTF-8, and the JSON library throws on such text when it
  // serializes with its default settings. The answer therefore needs another error handler, or one
  // odd device name would make it fail.
  EXPECT_TRUE(json::accept(serial::port_answer(odd)));
}

}  // namespace
