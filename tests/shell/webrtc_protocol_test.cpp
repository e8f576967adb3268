// Requests of the page's RTCPeerConnection → what the shell's peer is asked to do, or the error
// the page's promise rejects with; and the events that wait for the page.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>

#include "shell/webrtc_protocol.hpp"

namespace {

namespace rtc = norvek::rtc;
using nlohmann::json;

constexpr char kOrigin[] = "norvek://localhost";
constexpr char kPage[] = "norvek://localhost/norvek.html";

// Takes sender and view separately, so that the origin test can make one foreign while the other
// stays acceptable.
rtc::Request parse(const std::string& message, const std::string& sender = kOrigin,
                   const std::string& view = kPage) {
  return rtc::parse_request(message, sender, view, kOrigin);
}

// An empty text means the request was accepted. Only the standard name is returned, so the tables
// don't depend on the Spanish wording.
std::string error_of(const rtc::Request& request) {
  const auto* failure = std::get_if<rtc::Failure>(&request);
  return failure ? failure->name : "";
}

// Builds a text of exactly the given size that starts like a session description and is padded
// with 'a'. The opening lines take 31 bytes, so a smaller size would cut into them. It is not a
// complete description; it only has to get past this parser.
std::string sdp(std::size_t size) {
  std::string text = "v=0\r\no=- 1 1 IN IP4 127.0.0.1\r\n";
  text.resize(size, 'a');
  return text;
}

TEST(WebrtcRequest, OnlyTheShellsOwnPagesMayConnect) {
  struct Case {
    const char* sender;
    const char* view;
    bool allowed;
  };
  for (const char* message : {R"({"op":"open","microphone":true})", R"({"op":"wait","id":1})",
                              R"({"op":"send","id":1,"text":"x"})"}) {
    for (const Case& c : {Case{kOrigin, kPage, true}, Case{kOrigin, "norvek://localhost", true},
                          Case{"https://evil.example", kPage, false}, Case{"null", kPage, false},
                          Case{"", kPage, false}, Case{"norvek://localhost.evil", kPage, false},
                          Case{"norvek://localhost:8080", kPage, false},
                          Case{kOrigin, "https://evil.example/", false},
                          Case{kOrigin, "data:text/html,hola", false},
                          Case{kOrigin, "about:blank", false}, Case{kOrigin, "", false}}) {
      EXPECT_EQ(error_of(parse(message, c.sender, c.view)), c.allowed ? "" : "SecurityError")
          << message << " from " << c.sender << " in " << c.view;
    }
  }
}

TEST(WebrtcRequest, EachOperationCarriesItsConnectionAndArguments) {
  auto open = parse(R"({"op":"open","microphone":true})");
  ASSERT_TRUE(std::holds_alternative<rtc::Open>(open));
  EXPECT_TRUE(std::get<rtc::Open>(open).microphone);
  // A missing "microphone" means false; a value of the wrong type is refused, as the table of
  // malformed requests shows.
  EXPECT_FALSE(std::get<rtc::Open>(parse(R"({"op":"open"})")).microphone);

  auto channel = parse(R"({"op":"channel","id":3,"label":"oai-events"})");
  ASSERT_TRUE(std::holds_alternative<rtc::CreateChannel>(channel));
  EXPECT_EQ(std::get<rtc::CreateChannel>(channel).id, 3);
  EXPECT_EQ(std::get<rtc::CreateChannel>(channel).label, "oai-events");

  EXPECT_EQ(std::get<rtc::CreateOffer>(parse(R"({"op":"offer","id":2})")).id, 2);

  // Built with the JSON library because the description contains carriage returns and line feeds,
  // which must be escaped inside a JSON string.
  auto local = parse(json{{"op", "local"}, {"id", 2}, {"type", "offer"}, {"sdp", sdp(100)}}.dump());
  ASSERT_TRUE(std::holds_alternative<rtc::SetDescription>(local));
  // "local" and "remote" yield the same type, and this flag is all that tells them apart.
  EXPECT_TRUE(std::get<rtc::SetDescription>(local).local);
  EXPECT_EQ(std::get<rtc::SetDescription>(local).sdp, sdp(100));
  auto remote =
      parse(json{{"op", "remote"}, {"id", 2}, {"type", "answer"}, {"sdp", sdp(100)}}.dump());
  ASSERT_TRUE(std::holds_alternative<rtc::SetDescription>(remote));
  EXPECT_FALSE(std::get<rtc::SetDescription>(remote).local);
  EXPECT_EQ(std::get<rtc::SetDescription>(remote).type, "answer");

  // The payload is JSON inside a JSON string. Parsing the request removes one level of escaping
  // and leaves the inner text as it is; an object in place of the string is refused.
  auto send = parse(R"({"op":"send","id":7,"text":"{\"type\":\"input_audio_buffer.commit\"}"})");
  ASSERT_TRUE(std::holds_alternative<rtc::Send>(send));
  EXPECT_EQ(std::get<rtc::Send>(send).text, R"({"type":"input_audio_buffer.commit"})");

  auto mic = parse(R"({"op":"microphone","id":7,"enabled":true})");
  ASSERT_TRUE(std::holds_alternative<rtc::Microphone>(mic));
  EXPECT_TRUE(std::get<rtc::Microphone>(mic).enabled);
  // 2147483647 is the largest id that fits a signed 32-bit integer; the next number is among the
  // refused requests.
  EXPECT_EQ(std::get<rtc::Wait>(parse(R"({"op":"wait","id":2147483647})")).id, 2147483647);
  EXPECT_EQ(std::get<rtc::Close>(parse(R"({"op":"close","id":1})")).id, 1);
}

TEST(WebrtcRequest, MalformedRequestsAreRefusedWithTheirStandardName) {
  struct Case {
    std::string message;
    const char* error;
  };
  // One byte over the limit but with a proper beginning, so it is the size that causes the refusal
  // and not the content.
  const std::string big_sdp = sdp(rtc::kMaxSdpBytes + 1);
  // The names follow the kind of mistake. A missing or unknown "type" is a TypeError; a known one
  // on the wrong side, such as a local answer, is an InvalidStateError. A text that doesn't look
  // like a description gives an OperationError, and one that is too long an InvalidAccessError. An
  // id of 1.5 is refused and not rounded down.
  for (const Case& c : {
           Case{"", "TypeError"},
           Case{"[1]", "TypeError"},
           Case{"{\"op\":\"open\"", "TypeError"},
           Case{R"({"op":"dial","id":1})", "TypeError"},
           Case{R"({"id":1})", "TypeError"},
           Case{R"({"op":"open","microphone":"yes"})", "TypeError"},
           // Every step names a connection: a positive 31-bit integer.
           Case{R"({"op":"offer"})", "TypeError"},
           Case{R"({"op":"offer","id":0})", "TypeError"},
           Case{R"({"op":"offer","id":-4})", "TypeError"},
           Case{R"({"op":"offer","id":2147483648})", "TypeError"},
           Case{R"({"op":"offer","id":"1"})", "TypeError"},
           Case{R"({"op":"offer","id":1.5})", "TypeError"},
           Case{R"({"op":"channel","id":1})", "TypeError"},
           Case{R"({"op":"channel","id":1,"label":5})", "TypeError"},
           Case{R"({"op":"send","id":1,"text":{"type":"x"}})", "TypeError"},
           Case{R"({"op":"microphone","id":1})", "TypeError"},
           Case{R"({"op":"microphone","id":1,"enabled":1})", "TypeError"},
           // Descriptions: the shell's side makes the offer, the other end answers.
           Case{R"({"op":"local","id":1,"sdp":"v=0"})", "TypeError"},
           Case{R"({"op":"local","id":1,"type":"rollback","sdp":"v=0"})", "TypeError"},
           Case{R"({"op":"local","id":1,"type":"answer","sdp":"v=0"})", "InvalidStateError"},
           Case{R"({"op":"remote","id":1,"type":"offer","sdp":"v=0"})", "InvalidStateError"},
           Case{R"({"op":"remote","id":1,"type":"answer","sdp":"<b>hola</b>"})", "OperationError"},
           Case{R"({"op":"remote","id":1,"type":"answer","sdp":""})", "OperationError"},
           Case{json{{"op", "remote"}, {"id", 1}, {"type", "answer"}, {"sdp", big_sdp}}.dump(),
                "InvalidAccessError"},
       }) {
    EXPECT_EQ(error_of(parse(c.message)), c.error) << c.message.substr(0, 80);
  }
}

TEST(WebrtcRequest, SizesAreCappedAtTheirLimits) {
  struct Case {
    const char* what;
    std::string message;
    bool allowed;
  };
  // The limit is for the text alone, so the JSON around it doesn't count. The letter x needs no
  // escaping, which keeps the decoded size equal to the argument.
  const auto send = [](std::size_t bytes) {
    return json{{"op", "send"}, {"id", 1}, {"text", std::string(bytes, 'x')}}.dump();
  };
  const auto label = [](std::size_t bytes) {
    return json{{"op", "channel"}, {"id", 1}, {"label", std::string(bytes, 'x')}}.dump();
  };
  const auto remote = [](std::size_t bytes) {
    return json{{"op", "remote"}, {"id", 1}, {"type", "answer"}, {"sdp", sdp(bytes)}}.dump();
  };
  // "ñ" is two bytes of UTF-8: the limit counts bytes, not characters.
  std::string wide;
  // Half the limit plus one letters make the limit plus two bytes: for 65536 that is 32769 letters
  // and 65538 bytes. Counted in characters the text would pass easily.
  for (std::size_t i = 0; i < rtc::kMaxChannelMessageBytes / 2 + 1; ++i) wide += "ñ";
  // Rows come in pairs at a limit and just above it where both sides matter, so a comparison that
  // is off by one fails in one of them.
  for (const Case& c : {
           Case{"a message of 64 KiB", send(rtc::kMaxChannelMessageBytes), true},
           Case{"one byte more", send(rtc::kMaxChannelMessageBytes + 1), false},
           Case{"64 KiB + 2 in two-byte letters",
                json{{"op", "send"}, {"id", 1}, {"text", wide}}.dump(), false},
           Case{"a label of 256 bytes", label(rtc::kMaxLabelBytes), true},
           Case{"a longer label", label(rtc::kMaxLabelBytes + 1), false},
           Case{"an SDP of 64 KiB", remote(rtc::kMaxSdpBytes), true},
           Case{"a request over 1 MiB, refused before parsing",
                std::string(rtc::kMaxRequestBytes + 1, ' '), false},
       }) {
    // Only acceptance is compared here; which name a refusal carries is the subject of the test
    // before this one.
    EXPECT_EQ(error_of(parse(c.message)).empty(), c.allowed) << c.what;
  }
}

TEST(WebrtcEvents, TheQueueHandsOverEverythingOnceAndBoundsMessages) {
  // Room for 100 bytes. The first message takes 40, so neither of the two messages of 80 fits
  // beside it.
  rtc::EventQueue queue(100);
  queue.push({"connectionstatechange", "connected"});
  queue.push({"open", "oai-events"});
  queue.push({"message", std::string(40, 'a')});
  // Two messages that do not fit: dropped, and the page is told once.
  queue.push({"message", std::string(80, 'b')});
  queue.push({"message", std::string(80, 'c')});
  // States and the channel's end always get through.
  queue.push({"close", ""});
  // Both lost messages are counted, although the page gets a single warning for them.
  EXPECT_EQ(queue.dropped(), 2u);
  // Taking the answer also empties the queue, so each event is delivered once. The argument is
  // passed on as "closed".
  const json answer = json::parse(queue.take_answer(false));
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.bytes(), 0u);
  EXPECT_EQ(answer["ok"], true);
  EXPECT_EQ(answer["closed"], false);
  std::string types;
  for (const auto& event : answer["events"]) types += event["type"].get<std::string>() + ",";
  // The warning stands where the first message was lost, before the close that was pushed later,
  // so the page sees the gap in its proper place.
  EXPECT_EQ(types, "connectionstatechange,open,message,warning,close,");
  EXPECT_EQ(answer["events"][2]["value"], std::string(40, 'a'));

  // Taken, the room is free again.
  queue.push({"message", std::string(80, 'd')});
  const json next = json::parse(queue.take_answer(true));
  EXPECT_EQ(next["closed"], true);
  // Must hold before the next line, because indexing past the end of a constant JSON array is
  // undefined.
  ASSERT_EQ(next["events"].size(), 1u);
  EXPECT_EQ(next["events"][0]["value"], std::string(80, 'd'));
}

TEST(WebrtcEvents, TextFromTheOtherEndReachesThePageAsItStands) {
  rtc::EventQueue queue;
  // Markup is neither escaped nor removed on the way, so the page receives plain text and decides
  // itself how to show it.
  queue.push({"message", R"({"type":"x","transcript":"<img src=x onerror=alert(1)>"})"});
  queue.push({"message", std::string("\xff\xfe", 2) + "ok"});  // not UTF-8: replaced, not lost
  const json answer = json::parse(queue.take_answer(false));
  EXPECT_EQ(answer["events"][0]["value"],
            R"({"type":"x","transcript":"<img src=x onerror=alert(1)>"})");
  // Each of the two invalid bytes becomes one replacement character, U+FFFD, which is EF BF BD in
  // UTF-8. The valid letters after them are kept.
  EXPECT_EQ(answer["events"][1]["value"], "\xEF\xBF\xBD\xEF\xBF\xBDok");
}

TEST(WebrtcAnswers, FailuresCarryTheStandardNameAndTheSpanishText) {
  const json failure =
      json::parse(rtc::failure_answer({"InvalidStateError", "La conexión está cerrada."}));
  // Compares the whole object, so an extra member would fail too. The outer parentheses are needed
  // because the preprocessor would otherwise split the macro argument at the commas inside the
  // braces.
  EXPECT_EQ(failure, (json{{"ok", false},
                           {"error", "InvalidStateError"},
                           {"message", "La conexión está cerrada."}}));
  EXPECT_EQ(json::parse(rtc::opened_answer(4)), (json{{"ok", true}, {"id", 4}}));
  // The line ending in the description has to survive serializing and parsing unchanged.
  EXPECT_EQ(json::parse(rtc::sdp_answer("offer", "v=0\r\n")),
            (json{{"ok", true}, {"type", "offer"}, {"sdp", "v=0\r\n"}}));
}

}  // namespace
