// The messaging gateway through the real server on a loopback port: pairing, sends and their
// idempotency, history by Lima day, media, the realtime ticket and the WebSocket's events.
#include <gtest/gtest.h>

#include <map>
#include <set>

#include "gateway_client.hpp"

namespace sandbox_test {
namespace {
using nlohmann::json;

// The digits before the dash are what the tests expect as the session's phone once it is
// connected.
constexpr const char* kName = "51987654321 - Bodega Demo";

// value() throws on anything but an object, so a frame that was plain text is ruled out first.
bool is_type(const json& frame, const std::string& type) {
  return frame.is_object() && frame.value("type", "") == type;
}

// Walks one session through its life in order: created, polled until connected, used for lists,
// refused a second time, imported and deleted. Later steps depend on the state left by earlier
// ones, so they can't be reordered freely.
TEST(GatewayTest, SessionPairsAfterTheQrIsPolledAndNamesAreChecked) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  auto created = gateway(port, "POST", "/whatsapp/sessions", json{{"companyName", kName}}.dump());
  ASSERT_EQ(created.status, 201) << created.raw;
  EXPECT_EQ(created.body["ok"], true);
  const std::string id = created.data()["id"];
  EXPECT_EQ(created.data()["sessionId"], id);
  EXPECT_EQ(created.data()["name"], kName);
  EXPECT_EQ(created.data()["state"], "creating");

  // Three answers carry a QR; the simulated phone scans the third.
  for (int poll = 1; poll <= 3; ++poll) {
    auto qr = gateway(port, "GET", "/whatsapp/sessions/" + id + "/qr?ts=1");
    ASSERT_EQ(qr.status, 200);
    EXPECT_EQ(qr.data()["state"], "qr_required") << "poll " << poll;
    // rfind with position 0 matches at the start alone, so this is a prefix check.
    EXPECT_EQ(qr.data()["dataUrl"].get<std::string>().rfind("data:image/", 0), 0u);
    EXPECT_TRUE(qr.data()["expiresAt"].is_string());
  }
  // The third poll still answers qr_required although it triggers the scan, so the fourth is the
  // first to see the change, and the picture is gone from its answer.
  auto qr = gateway(port, "GET", "/whatsapp/sessions/" + id + "/qr?ts=2");
  EXPECT_EQ(qr.data()["state"], "connected");
  EXPECT_FALSE(qr.data().contains("dataUrl"));
  auto session = gateway(port, "GET", "/whatsapp/sessions/" + id);
  EXPECT_EQ(session.data()["state"], "connected");
  EXPECT_EQ(session.data()["phone"], "51987654321");

  auto chats = gateway(port, "GET", "/chats?limit=50&offset=0");
  ASSERT_EQ(chats.status, 200);
  ASSERT_FALSE(chats.data()["items"].empty());
  // Sorts after any timestamp starting with a year such as 2026, so the first chat passes. ISO
  // times of one shape compare correctly as plain strings.
  std::string previous = "9999";
  for (const auto& c : chats.data()["items"]) {
    EXPECT_LE(c["lastMessageAt"].get<std::string>(), previous) << "newest chat first";
    previous = c["lastMessageAt"];
  }
  auto contacts = gateway(port, "GET", "/contacts?search=rosa&limit=50&offset=0");
  ASSERT_EQ(contacts.data()["items"].size(), 1u);
  EXPECT_EQ(contacts.data()["items"][0]["phone"], "51987000111");
  auto groups = gateway(port, "GET", "/groups?search=");
  for (const auto& g : groups.data()["items"]) {
    // Cutting from the '@' checks the whole suffix; an id without one would make substr throw and
    // fail the test.
    EXPECT_EQ(g["jid"].get<std::string>().substr(g["jid"].get<std::string>().find('@')), "@g.us");
    EXPECT_TRUE(g.contains("participantCount"));
  }

  struct Case {
    std::string method, route, body, code;
    int status;
  };
  // The two 409 rows need the session connected above. The 81-character name is one over the
  // limit, and the name of two spaces shows that blanks don't count as a name.
  const Case refusals[] = {
      {"POST", "/whatsapp/sessions", json{{"companyName", std::string(81, 'a')}}.dump(),
       "INVALID_COMPANY_NAME", 400},
      {"POST", "/whatsapp/sessions", json{{"companyName", "  "}}.dump(), "INVALID_COMPANY_NAME",
       400},
      {"POST", "/whatsapp/sessions", json{{"companyName", kName}}.dump(),
       "SESSION_ALREADY_CONNECTED", 409},
      {"POST", "/whatsapp/sessions/" + id + "/qr/regenerate", "", "SESSION_ALREADY_CONNECTED", 409},
      {"GET", "/whatsapp/sessions/ses-none", "", "WHATSAPP_SESSION_NOT_FOUND", 404},
      {"POST", "/whatsapp/sessions/" + id + "/import", R"({"contacts":false,"groups":false})",
       "WHATSAPP_IMPORT_EMPTY", 400},
  };
  for (const auto& c : refusals) {
    auto a = gateway(port, c.method, c.route, c.body);
    EXPECT_EQ(a.status, c.status) << c.route << " " << a.raw;
    EXPECT_EQ(a.body["ok"], false) << c.route;
    EXPECT_EQ(a.code(), c.code) << c.route;
  }

  // An 80-character name is admitted; a second pending session of the same name is not.
  const std::string longest = "51900000001 - " + std::string(66, 'x');
  // The prefix has 14 characters, so 14 + 66 gives exactly 80, the other side of the 81 refused
  // above.
  ASSERT_EQ(
      gateway(port, "POST", "/whatsapp/sessions", json{{"companyName", longest}}.dump()).status,
      201);
  // This session was never scanned, so the refusal speaks of a pending QR and not of a connected
  // session.
  auto again = gateway(port, "POST", "/whatsapp/sessions", json{{"companyName", longest}}.dump());
  EXPECT_EQ(again.code(), "QR_ALREADY_PENDING");

  auto imported = gateway(port, "POST", "/whatsapp/sessions/" + id + "/import",
                          R"({"contacts":true,"groups":true})");
  EXPECT_GT(imported.data()["contactsResolved"].get<int>(), 0);
  EXPECT_EQ(imported.data()["groupsImported"], 2);

  // Deleting comes last because the import above still needs the session. The lookup after it
  // shows the session is really gone and not just disconnected.
  EXPECT_EQ(gateway(port, "DELETE", "/whatsapp/sessions/" + id).status, 200);
  EXPECT_EQ(gateway(port, "GET", "/whatsapp/sessions/" + id).code(), "WHATSAPP_SESSION_NOT_FOUND");
}

TEST(GatewayTest, ARetriedSendReplaysItsFirstAnswerAndOtherContentUnderTheKeyIsRefused) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  paired_session(sandbox, kName);
  // One value serves as header and as clientMessageId, so the stored messages can be counted by it
  // afterwards.
  const std::string key = "0b7f6c1e-5d1a-4c8e-9d7a-2f4b7f3c9a10";
  const json body = {
      {"to", "51987000111"}, {"text", "Su pedido está listo"}, {"clientMessageId", key}};
  auto first = gateway(port, "POST", "/messages/text", body.dump(), {{"Idempotency-Key", key}});
  ASSERT_EQ(first.status, 200) << first.raw;
  // Refers into first, which therefore has to stay alive and unchanged while msg is used.
  const json& msg = first.data()["message"];
  EXPECT_EQ(msg["status"], "queued");
  EXPECT_EQ(msg["clientMessageId"], key);
  EXPECT_EQ(msg["transport"], "norvek_pro");
  EXPECT_EQ(first.data()["whatsapp"]["transport"], "norvek_pro");
  EXPECT_FALSE(msg["whatsappId"].get<std::string>().empty());

  auto retried = gateway(port, "POST", "/messages/text", body.dump(), {{"Idempotency-Key", key}});
  EXPECT_EQ(retried.status, 200);
  // Comparing the raw text covers the generated ids and times as well: the retry must repeat the
  // first answer byte for byte.
  EXPECT_EQ(retried.raw, first.raw);
  auto stored = sandbox.control("whatsapp/messages", {{"clientMessageId", key}});
  // The equal answers alone would not show this: a second message could still have been stored
  // behind them.
  EXPECT_EQ(stored["items"].size(), 1u);

  json other = body;
  other["text"] = "Otro texto";
  auto conflict = gateway(port, "POST", "/messages/text", other.dump(), {{"Idempotency-Key", key}});
  EXPECT_EQ(conflict.status, 409);
  EXPECT_EQ(conflict.code(), "IDEMPOTENCY_CONFLICT");
  // Still one: the refused text was neither added beside the first message nor stored under
  // another entry with this id.
  EXPECT_EQ(sandbox.control("whatsapp/messages", {{"clientMessageId", key}})["items"].size(), 1u);

  // Media under a key: the same file replays, another file is a conflict.
  MediaForm photo{"51987000111",
                  "Foto",
                  "false",
                  "k-media",
                  "foto.png",
                  "image/png",
                  std::string("\x89PNG\r\n\x1a\n", 8) + std::string(100, '\x01')};
  // The form's clientMessageId and the header are both k-media, again so that the count at the end
  // can find the message.
  auto m1 = send_media(port, photo, "k-media");
  ASSERT_EQ(m1.status, 200) << m1.raw;
  EXPECT_EQ(m1.data()["message"]["type"], "image");
  EXPECT_EQ(send_media(port, photo, "k-media").raw, m1.raw);
  // One more byte, with name, type and caption unchanged, so the conflict can only come from
  // comparing the file's content.
  photo.bytes += "x";
  EXPECT_EQ(send_media(port, photo, "k-media").code(), "IDEMPOTENCY_CONFLICT");
  EXPECT_EQ(sandbox.control("whatsapp/messages", {{"clientMessageId", "k-media"}})["items"].size(),
            1u);
}

// Sends one bad message after another and then counts what the chat holds, so a check that ran
// after storing would show up at the end.
TEST(GatewayTest, SendsAreCheckedBeforeTheyAreStored) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  // Before pairing nothing goes out.
  auto created = gateway(port, "POST", "/whatsapp/sessions", json{{"companyName", kName}}.dump());
  ASSERT_EQ(created.status, 201);
  // A session exists by now but has not been scanned, so being created is not enough to send.
  EXPECT_EQ(gateway(port, "POST", "/messages/text", R"({"to":"51987000111","text":"hola"})").code(),
            "WHATSAPP_NOT_CONNECTED");
  // From here on a refusal has to come from the message itself and no longer from the missing
  // pairing.
  sandbox.control("whatsapp/scan");

  struct Case {
    json body;
    std::string code;
  };
  // The rows cover an unknown number, one that is too short, an unknown group, blank text, long
  // text and text that is a number. The 65537 characters stay far below the 1 MiB body limit, so
  // that row tests the message's own limit and not the request's.
  const Case texts[] = {
      {{{"to", "51999000404"}, {"text", "hola"}}, "WHATSAPP_RECIPIENT_NOT_FOUND"},
      {{{"to", "98765"}, {"text", "hola"}}, "WHATSAPP_RECIPIENT_NOT_FOUND"},
      {{{"to", "120363999999999999@g.us"}, {"text", "hola"}}, "WHATSAPP_GROUP_NOT_FOUND"},
      {{{"to", "51987000111"}, {"text", "   "}}, "INVALID_REQUEST"},
      {{{"to", "51987000111"}, {"text", std::string(65537, 'a')}}, "MESSAGE_TOO_LONG"},
      {{{"to", "51987000111"}, {"text", 5}}, "INVALID_REQUEST"},
  };
  for (const auto& c : texts) {
    auto a = gateway(port, "POST", "/messages/text", c.body.dump());
    // Cut to 80 characters because one of the bodies would otherwise print over 65,000 on a
    // failure.
    EXPECT_EQ(a.code(), c.code) << c.body.dump().substr(0, 80);
    EXPECT_EQ(a.body["ok"], false);
  }
  // 10 << 20 is 10,485,760 characters, past the body limit, so the answer is 413 and not
  // MESSAGE_TOO_LONG.
  auto ten_mb = gateway(port, "POST", "/messages/text",
                        json{{"to", "51987000111"}, {"text", std::string(10 << 20, 'a')}}.dump());
  EXPECT_EQ(ten_mb.status, 413);
  EXPECT_EQ(ten_mb.code(), "PAYLOAD_TOO_LARGE");

  struct MediaCase {
    std::string mime, ptt, code;
  };
  const MediaCase media[] = {
      {"text/html", "false", "UNSUPPORTED_MEDIA_TYPE"},
      {"image/svg+xml", "false", "UNSUPPORTED_MEDIA_TYPE"},
      {"audio/webm", "false", "UNSUPPORTED_MEDIA_TYPE"},
      {"audio/wav", "true", "UNSUPPORTED_MEDIA_TYPE"},  // a voice note is OGG/Opus
  };
  // Each row sends the same bytes and an empty key, so the declared type and the ptt flag are what
  // differs between them.
  for (const auto& c : media) {
    MediaForm f{"51987000111", "", c.ptt, "", "a.bin", c.mime, "<script>alert(1)</script>"};
    EXPECT_EQ(send_media(port, f, "").code(), c.code) << c.mime;
  }
  // Several of the refused texts and all four uploads were addressed to this chat, so a count
  // still at three shows that none of them was stored.
  EXPECT_TRUE(
      sandbox.control("whatsapp/messages", {{"chatJid", "51987000111@s.whatsapp.net"}})["items"]
          .size() == 3u)
      << "only the seeded history";
}

TEST(GatewayTest, StoredMediaIsServedWithItsAdmittedTypeOnly) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  paired_session(sandbox, kName);
  // Built from a count because zeros inside a literal would end the string. OpusHead starts at
  // byte 4 + 28 = 32.
  const std::string ogg = std::string("OggS") + std::string(28, '\0') + "OpusHead" + "data";
  MediaForm note{"51987000111", "", "true", "", "nota.ogg", "audio/ogg; codecs=opus", ogg};
  auto sent = send_media(port, note, "k-note");
  ASSERT_EQ(sent.status, 200) << sent.raw;
  const json& msg = sent.data()["message"];
  // The form's ptt value "true" is what makes this a voice note.
  EXPECT_EQ(msg["type"], "ptt");
  // The upload said "audio/ogg; codecs=opus"; the parameter is dropped, and the plain type is also
  // what the download must state below.
  EXPECT_EQ(msg["media"]["mimeType"], "audio/ogg");
  // gateway() puts /api/norvek-pro in front, so the url in the answer has to be relative to that
  // prefix.
  auto file = gateway(port, "GET", msg["media"]["url"]);
  EXPECT_EQ(file.status, 200);
  EXPECT_EQ(file.raw, ogg);
  EXPECT_EQ(file.content_type, "audio/ogg");
  // Tells a browser to keep to the stated type instead of guessing one from the bytes.
  EXPECT_EQ(file.content_type_options, "nosniff");
  EXPECT_EQ(gateway(port, "GET", "/media/m-99999").code(), "MEDIA_NOT_FOUND");

  // A 17 MB upload is refused in the gateway's shape.
  MediaForm big{"51987000111", "", "false", "", "v.mp4", "video/mp4", std::string(17 << 20, 'v')};
  auto refused = send_media(port, big, "");
  EXPECT_EQ(refused.status, 413);
  EXPECT_EQ(refused.code(), "PAYLOAD_TOO_LARGE");
}

// A browser states the Content-Length of an upload: a 2 MB PDF sent so must be taken (the
// other routes keep their 1 MiB limit), and media held in memory is capped, the oldest let go.
TEST(GatewayTest, AnUploadWithItsLengthOverOneMebibyteIsTakenAndHeldMediaIsCapped) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  paired_session(sandbox, kName);
  // 9 + 2,097,152 bytes: twice the limit of the other routes, yet small for an upload.
  const std::string pdf = "%PDF-1.4\n" + std::string(2 << 20, 'p');
  auto sent = send_media(
      port, {"51987000111", "Lista", "false", "", "lista.pdf", "application/pdf", pdf}, "k-pdf");
  ASSERT_EQ(sent.status, 200) << sent.raw.substr(0, 200);
  const std::string pdf_id = sent.data()["message"]["id"];
  EXPECT_EQ(gateway(port, "GET", sent.data()["message"]["media"]["url"]).raw, pdf);
  // The same 2 MiB sent as text is refused, so raising the limit for uploads must not raise it
  // everywhere.
  auto text = gateway(port, "POST", "/messages/text",
                      json{{"to", "51987000111"}, {"text", std::string(2 << 20, 'a')}}.dump());
  EXPECT_EQ(text.status, 413) << "other routes keep the 1 MiB limit";

  // Five 15 MB videos: past the cap the PDF and the first video are let go, the rest stay.
  std::vector<std::string> ids;
  // The letters a to e give each video its own content and its own key, so none replays another
  // and a mix-up would show in the bytes.
  for (char c = 'a'; c < 'f'; ++c) {
    auto v = send_media(
        port, {"51987000111", "", "false", "", "v.mp4", "video/mp4", std::string(15 << 20, c)},
        std::string("k-video-") + c);
    ASSERT_EQ(v.status, 200) << v.raw.substr(0, 200);
    ids.push_back(v.data()["message"]["id"]);
  }
  // By now 2 + 5 × 15 = 77 MiB were uploaded. Dropping the PDF leaves 75 and dropping the first
  // video leaves 60, which must fit. A cap below 60 MiB, or one of 75 or more, would therefore
  // fail these checks.
  EXPECT_EQ(gateway(port, "GET", "/media/" + pdf_id).code(), "MEDIA_NOT_FOUND");
  EXPECT_EQ(gateway(port, "GET", "/media/" + ids[0]).code(), "MEDIA_NOT_FOUND");
  for (std::size_t i = 1; i < ids.size(); ++i) {
    auto file = gateway(port, "GET", "/media/" + ids[i]);
    EXPECT_EQ(file.status, 200) << ids[i];
    // Rebuilds the letter from the index: ids[1] was filled with 'b', ids[4] with 'e'.
    EXPECT_EQ(file.raw, std::string(15 << 20, static_cast<char>('a' + i))) << ids[i];
  }
  auto stored = sandbox.control("whatsapp/messages", {{"chatJid", "51987000111@s.whatsapp.net"}});
  std::map<std::string, bool> available;
  for (const auto& m : stored["items"]) {
    // The chat also holds messages without media, which have no flag to read.
    if (m.contains("media")) available[m["id"]] = m["media"]["available"];
  }
  // The history has to agree with the downloads: a message whose bytes were let go stays listed
  // but is marked as not available.
  EXPECT_FALSE(available[pdf_id]);
  EXPECT_FALSE(available[ids[0]]);
  EXPECT_TRUE(available[ids[4]]);
  // The messages stay and the gateway still answers.
  EXPECT_EQ(gateway(port, "GET", "/chats?limit=50&offset=0").status, 200);
}

TEST(GatewayTest, DaysAndCursorsFollowLimaDaysAcrossMidnightUtc) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  paired_session(sandbox, kName);
  // A number of its own for this test, so that the day counts come from the seven injected
  // messages alone.
  const std::string from = "51911222333";
  const std::string jid = from + "@s.whatsapp.net";
  // 04:59Z is still the 10th in Lima; 05:00Z opens the 11th. The 12th has none.
  const char* times[] = {"2026-03-10T14:00:00Z", "2026-03-11T04:58:00Z", "2026-03-11T04:59:59Z",
                         "2026-03-11T05:00:00Z", "2026-03-11T05:00:00Z", "2026-03-11T20:00:00Z",
                         "2026-03-13T15:00:00Z"};
  int n = 0;
  // Lima is five hours behind UTC, so its day starts at 05:00Z. Messages 1 to 3 fall on the 10th,
  // 4 to 6 on the 11th and 7 on the 13th; 4 and 5 share one instant.
  for (const char* t : times) {
    auto r =
        sandbox.control("whatsapp/inject",
                        {{"from", from}, {"text", "msg " + std::to_string(++n)}, {"createdAt", t}});
    ASSERT_EQ(r["ok"], true) << r.dump();
  }
  // %40 is the escaped '@' of the chat's id.
  const std::string chat = "/chats/51911222333%40s.whatsapp.net";
  // The offset is minutes to add to UTC, so Lima is -300. JavaScript's getTimezoneOffset() has the
  // opposite sign.
  auto days = gateway(port, "GET", chat + "/days?limit=2&timezoneOffsetMinutes=-300");
  ASSERT_EQ(days.status, 200) << days.raw;
  // Days without messages are left out and don't use up the limit: the 12th is skipped and the
  // second entry is the 11th.
  EXPECT_EQ(
      days.data()["items"],
      json::parse(
          R"([{"day":"2026-03-13","messageCount":1},{"day":"2026-03-11","messageCount":3}])"));
  // nextDay is the last day already given. Passed back as beforeDay it is exclusive, so the next
  // page begins with the 10th and doesn't repeat the 11th.
  EXPECT_EQ(days.data()["nextDay"], "2026-03-11");
  EXPECT_EQ(days.data()["hasMore"], true);
  auto older =
      gateway(port, "GET", chat + "/days?limit=2&timezoneOffsetMinutes=-300&beforeDay=2026-03-11");
  EXPECT_EQ(older.data()["items"], json::parse(R"([{"day":"2026-03-10","messageCount":3}])"));
  EXPECT_EQ(older.data()["hasMore"], false);
  EXPECT_TRUE(older.data()["nextDay"].is_null());

  // The 10th (Lima) in pages of two, newest page first, each page oldest first.
  std::vector<std::string> seen;
  std::string cursor;
  // Three messages in pages of two need two rounds. The bound of three ends the loop even if the
  // server kept saying there is more.
  for (int page = 0; page < 3; ++page) {
    auto m = gateway(port, "GET",
                     chat + "/messages?day=2026-03-10&limit=2&timezoneOffsetMinutes=-300" +
                         (cursor.empty() ? "" : "&before=" + cursor));
    ASSERT_EQ(m.status, 200) << m.raw;
    std::vector<std::string> texts;
    for (const auto& item : m.data()["items"]) texts.push_back(item["text"]);
    // Each later page is older, so it goes in front: the first gives msg 2 and msg 3, the second
    // puts msg 1 before them.
    seen.insert(seen.begin(), texts.begin(), texts.end());
    if (!m.data()["hasMore"].get<bool>()) {
      EXPECT_TRUE(m.data()["nextCursor"].is_null());
      break;
    }
    cursor = m.data()["nextCursor"];
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"msg 1", "msg 2", "msg 3"}));
  // Two messages at the same instant are both given, across a page boundary.
  auto first = gateway(port, "GET", chat + "/messages?day=2026-03-11&limit=2");
  // No offset is sent here and the days must still be Lima's. Counted by UTC, msg 2 and msg 3
  // would belong to the 11th too, and the second page would hold two items instead of one.
  ASSERT_EQ(first.data()["items"].size(), 2u);
  EXPECT_EQ(first.data()["items"][0]["text"], "msg 5");
  // The page break falls between msg 4 and msg 5, which have equal times. A cursor made of the
  // time alone would lose msg 4 or give msg 5 again.
  auto rest = gateway(port, "GET",
                      chat + "/messages?day=2026-03-11&limit=2&before=" +
                          first.data()["nextCursor"].get<std::string>());
  ASSERT_EQ(rest.data()["items"].size(), 1u);
  EXPECT_EQ(rest.data()["items"][0]["text"], "msg 4");

  // Month and day need two digits; a short date is refused and not read leniently.
  EXPECT_EQ(gateway(port, "GET", chat + "/messages?day=2026-3-1").code(), "INVALID_REQUEST");
  EXPECT_EQ(gateway(port, "GET", chat + "/messages?day=2026-03-10&before=zz").code(),
            "INVALID_CURSOR");
}

TEST(GatewayTest, TheSocketOpensOnlyWithAFreshTicketAndAnAllowedOrigin) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  paired_session(sandbox, kName);
  EXPECT_EQ(WsClient(port, "/api/norvek-pro/ws").handshake_status(), 401);
  EXPECT_EQ(WsClient(port, "/api/norvek-pro/ws?ticket=made-up").handshake_status(), 401);
  // Taken now but first used after the refused origin, so it is still unspent when the socket
  // named first opens with it.
  const std::string ticket = new_ticket(port);
  // Carries a good ticket of its own, which leaves the origin as the one reason for the 403.
  EXPECT_EQ(WsClient(port, "/api/norvek-pro/ws?ticket=" + new_ticket(port), "https://evil.example")
                .handshake_status(),
            403);
  // Kept in a variable so that this socket is still open while the same ticket is tried again.
  WsClient first(port, "/api/norvek-pro/ws?ticket=" + ticket, "norvek://localhost");
  EXPECT_EQ(first.handshake_status(), 101);
  EXPECT_EQ(WsClient(port, "/api/norvek-pro/ws?ticket=" + ticket).handshake_status(), 401)
      << "a ticket opens one socket";
  // The origin check covers the REST routes as well as the socket.
  EXPECT_EQ(gateway(port, "GET", "/chats", "", {{"Origin", "https://evil.example"}}).status, 403);
}

TEST(GatewayTest, StatusEventsArriveInOrderWithUniqueIds) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  paired_session(sandbox, kName);
  // Opened before the send, so that the queued event can't be missed.
  WsClient ws(port, "/api/norvek-pro/ws?ticket=" + new_ticket(port));
  ASSERT_EQ(ws.handshake_status(), 101);
  auto sent =
      gateway(port, "POST", "/messages/text",
              json{{"to", "51987000111"}, {"text", "hola"}, {"clientMessageId", "c-1"}}.dump());
  ASSERT_EQ(sent.status, 200);
  std::vector<std::string> statuses;
  std::set<std::string> ids;
  // Each round waits up to five seconds for one frame, and the assert inside leaves the test when
  // none comes, so the loop can't hang.
  while (statuses.size() < 4) {
    auto frame = ws.next();
    ASSERT_TRUE(frame) << "after " << statuses.size() << " events";
    // insert() gives false in second when the id was seen before, which is how a repeated event id
    // is caught.
    ASSERT_TRUE(ids.insert((*frame)["eventId"].get<std::string>()).second) << frame->dump();
    const json& msg = (*frame)["data"]["message"];
    EXPECT_EQ(msg["clientMessageId"], "c-1");
    EXPECT_EQ((*frame)["type"], "whatsapp.message." + msg["status"].get<std::string>());
    statuses.push_back(msg["status"]);
  }
  EXPECT_EQ(statuses, (std::vector<std::string>{"queued", "sent", "delivered", "read"}));

  // A number that accepts and then fails the send.
  gateway(port, "POST", "/messages/text", json{{"to", "51999000500"}, {"text", "x"}}.dump());
  // until() skips the earlier status frames of this send, so the test doesn't fix which of them
  // come before the failure.
  auto failed = ws.until([](const json& f) { return is_type(f, "whatsapp.message.failed"); });
  ASSERT_TRUE(failed);
  EXPECT_EQ((*failed)["data"]["message"]["status"], "failed");
  EXPECT_TRUE((*failed)["data"]["message"]["error"]["message"].is_string());
}

TEST(GatewayTest, InjectedMessagesArriveReplaysKeepTheirIdAndASocketComesBackAfterADrop) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  paired_session(sandbox, kName);
  // Held by pointer because the client owns a thread and a mutex and can't be moved, yet is
  // replaced after the drop.
  auto ws = std::make_unique<WsClient>(port, "/api/norvek-pro/ws?ticket=" + new_ticket(port));
  ASSERT_EQ(ws->handshake_status(), 101);

  auto injected = sandbox.control(
      "whatsapp/inject",
      {{"from", "208765432101234@lid"}, {"senderPn", "51987000666"}, {"text", "<b>hola</b>"}});
  auto got = ws->until([](const json& f) { return is_type(f, "whatsapp.message.received"); });
  ASSERT_TRUE(got);
  // The control answer and the pushed frame name the same event, which lets the replay below ask
  // for it by id.
  EXPECT_EQ((*got)["eventId"], injected["eventId"]);
  EXPECT_EQ((*got)["data"]["message"]["text"], "<b>hola</b>");
  // The sender is known by a @lid id, so the phone number travels apart in senderPn while the chat
  // keeps the @lid id.
  EXPECT_EQ((*got)["data"]["message"]["senderPn"], "51987000666");
  EXPECT_EQ((*got)["data"]["message"]["chatJid"], "208765432101234@lid");

  sandbox.control("whatsapp/replay", {{"eventId", injected["eventId"]}});
  // next() and not until(): the replay has to be the very next frame. It must equal the first one
  // whole, event id included, so that a client can recognise the repeat.
  auto replayed = ws->next();
  ASSERT_TRUE(replayed);
  EXPECT_EQ(*replayed, *got);

  // A picture from a customer, served like a sent one.
  auto photo = sandbox.control(
      "whatsapp/inject",
      {{"from", "51987000111"},
       {"caption", "mire"},
       {"media",
        {{"fileName", "<x>.jpg"}, {"mimeType", "image/jpeg"}, {"base64", "/9j/4AAQSkZJRg=="}}}});
  ASSERT_EQ(photo["ok"], true) << photo.dump();
  auto bytes = gateway(port, "GET", photo["message"]["media"]["url"]);
  // The length is given because the bytes contain a zero, where a plain literal would end.
  EXPECT_EQ(bytes.raw, std::string("\xff\xd8\xff\xe0\x00\x10JFIF", 10));
  EXPECT_EQ(bytes.content_type, "image/jpeg");

  // The count comes from the server's side; the wait below confirms that the client saw the close
  // too.
  EXPECT_EQ(sandbox.control("whatsapp/drop-sockets")["dropped"], 1);
  EXPECT_TRUE(ws->wait_closed());
  // What arrives while no socket is open is kept in the history.
  sandbox.control("whatsapp/inject", {{"from", "51987000111"}, {"text", "¿sigue ahí?"}});
  // A new ticket is needed because the first was spent on the dropped socket.
  ws = std::make_unique<WsClient>(port, "/api/norvek-pro/ws?ticket=" + new_ticket(port));
  ASSERT_EQ(ws->handshake_status(), 101);
  sandbox.control("whatsapp/inject", {{"from", "51987000111"}, {"text", "después"}});
  // The first received event on the new socket must be the later message. What was sent while no
  // socket was open is not pushed afterwards and has to be read from the history.
  auto after = ws->until([](const json& f) { return is_type(f, "whatsapp.message.received"); });
  ASSERT_TRUE(after);
  EXPECT_EQ((*after)["data"]["message"]["text"], "después");
  auto history = sandbox.control("whatsapp/messages", {{"chatJid", "51987000111@s.whatsapp.net"}});
  std::set<std::string> texts;
  for (const auto& m : history["items"]) texts.insert(m["text"].get<std::string>());
  EXPECT_TRUE(texts.count("¿sigue ahí?"));
}

// Sends three bad frames and then checks, frame by frame, that just the last is answered and that
// normal events still come through.
TEST(GatewayTest, MalformedAndOversizedClientFramesLeaveTheSocketWorking) {
  RunningSandbox sandbox;
  const auto port = sandbox.port();
  paired_session(sandbox, kName);
  WsClient ws(port, "/api/norvek-pro/ws?ticket=" + new_ticket(port));
  ASSERT_EQ(ws.handshake_status(), 101);
  ws.send_text("{not json");
  ws.send_text(R"({"type":"whatsapp.message.received","data":{"message":{"text":"forged"}}})");
  // send_text() waits for the write and throws if it fails, so the socket has to survive all ten
  // mebibytes being sent.
  ws.send_text(std::string(10 << 20, 'a'));
  // Taking the very next frame shows that the broken JSON and the forged event before it got no
  // answer at all.
  auto refused = ws.next();
  ASSERT_TRUE(refused);
  EXPECT_EQ((*refused)["type"], "gateway.error");
  EXPECT_EQ((*refused)["data"]["code"], "MESSAGE_TOO_LARGE");

  sandbox.control("whatsapp/inject", {{"from", "51987000111"}, {"text", "sigo aquí"}});
  // Again the very next frame: a forged event passed back to the client would arrive here first
  // and fail the text check.
  auto next = ws.next();
  ASSERT_TRUE(next);
  EXPECT_EQ((*next)["type"], "whatsapp.message.received");
  EXPECT_EQ((*next)["data"]["message"]["text"], "sigo aquí") << "nothing a client says is relayed";
}

}  // namespace
}  // namespace sandbox_test
