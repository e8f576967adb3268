// The sandbox against hostile or broken clients: inputs that used to crash it, connection
// floods, slow senders, other web sites, and sales with nonsense amounts. After every attack
// the same process must still answer an ordinary request.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <set>
#include <thread>

#include "sandbox_client.hpp"

using nlohmann::json;
using sandbox_test::HttpRequest;
using sandbox_test::RunningSandbox;
using namespace std::chrono_literals;

namespace {

// Drives an in-process sandbox in two ways: well-formed requests through RunningSandbox and
// sandbox_test::send, and raw bytes through RawClient for traffic a proper HTTP client would not
// produce. Fixture tests start with a sandbox of their own, while the limits tests build theirs in
// the body, two of them with changed HttpLimits. The usual course is to provoke the server, check
// the refusal, then read the stored state back through the control routes, because a refusal
// status alone does not prove that nothing was written. Client and server share one process, so a
// crash ends the test run, and descriptor limits and CPU time apply to both.
const json kConnection = {{"CKEY", "DEMO"},
                          {"CBD", "ZGVtby1iZC1kZXNjcmlwdG9yLXNhbmRib3gtMDAwMDAw"},
                          {"CCONTRASENIA", "ZGVtby1wYXNzd29yZC0wMDAw"},
                          {"CUSERCREA", "ZGVtby11c2VyLWRlc2NyaXB0b3Itc2FuZGJveC0wMDAw"},
                          {"CLOCALHOST", "ZGVtby1zZXJ2ZXItZGVzY3JpcHRvci1zYW5kYm94LTAw"}};

// One boleta of one line as the point of sale sends it: total 5.00, paid in cash.
json boleta(double paid = 5.0) {
  // The paid amount goes into the header and the payment row, and the change is derived from it,
  // so the body stays consistent for any payment from 5.00 up: paid 10 gives NVUELTO 5.00.
  // Rounding to cents keeps binary fractions out of the JSON.
  return {{"token", "TKDEMO0001"},
          {"CCODDOCUMENTOIMP", "2"},
          {"CCODCLIENTE", 3},
          {"CNOMBRECLIENTE", "CLIENTES VARIOS"},
          {"CCODDOCCLIENTE", "01"},
          {"CNUMDOCCLIENTE", "88888888"},
          {"CCODVENDEDOR", "2"},
          {"CCODALMACEN", "1"},
          {"NTOTAL", 5.0},
          {"NMONTOPAGADO", paid},
          {"NMONTOPENDIENTE", 0},
          {"COBSERVACIONES", "EFECTIVO"},
          {"CUSERCREA", "EFECTIVO:5.00"},
          {"DetalleComprobante",
           json::array({{{"NCODPRODUCTO", "101"}, {"NCANTIDAD", "1"}, {"NVENTATOTAL", "5.00"}}})},
          {"PagoCabs", json::array({{{"NPAGOTOTAL", paid},
                                     {"NMONTOVENTA", 5.0},
                                     {"NVUELTO", std::round((paid - 5.0) * 100) / 100},
                                     {"NCAJA", "1"}}})}};
}

// Reads the count from the control route, so it shows what was stored, whatever the emission route
// answered.
int document_count(const RunningSandbox& s) { return s.control("documents")["count"]; }

// The process is alive and answers its ordinary business.
void expect_still_answers(const RunningSandbox& s) {
  // Uses a read-only listing, so calling it does not disturb the document counts. EXPECT lets the
  // calling test go on after a failure.
  json e = s.procedure("spINV_ALMACENLISTACSVWEB", "1|1|");
  EXPECT_TRUE(e["Exito"].get<bool>()) << e;
}

// A plain loopback socket, for clients that misbehave below HTTP.
class RawClient {
 public:
  // Does not throw: when the socket or the connection fails, fd_ stays or becomes -1, so callers
  // ask ok() before they send.
  explicit RawClient(unsigned short port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    if (fd_ < 0) return;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(port);
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) reset();
  }
  // Two copies would close the same descriptor number twice, and the second close could hit a
  // descriptor the in-process server had opened meanwhile.
  RawClient(const RawClient&) = delete;
  RawClient& operator=(const RawClient&) = delete;
  ~RawClient() { reset(); }

  bool ok() const { return fd_ >= 0; }
  // A partial write counts as failure. MSG_NOSIGNAL turns a write to a closed connection into an
  // error return; the default SIGPIPE would end the whole test process.
  bool send(const std::string& bytes) {
    return ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL) ==
           static_cast<ssize_t>(bytes.size());
  }
  // Everything the server sends within `wait` (stops early at end of stream).
  std::string receive(std::chrono::milliseconds wait) {
    std::string out;
    auto until = std::chrono::steady_clock::now() + wait;
    char buf[4096];
    while (std::chrono::steady_clock::now() < until) {
      pollfd p{fd_, POLLIN, 0};
      // Polling in slices of 20 ms lets the loop look at the deadline again. On a connection that
      // stays open the full wait is spent, even when the answer came early.
      if (::poll(&p, 1, 20) <= 0) continue;
      ssize_t n = ::recv(fd_, buf, sizeof buf, 0);
      // End of stream and errors both stop here, and what arrived before is still returned.
      if (n <= 0) break;
      out.append(buf, static_cast<std::size_t>(n));
    }
    return out;
  }
  // True when the server has closed its side (end of stream or reset).
  bool closed_by_server(std::chrono::milliseconds wait) {
    pollfd p{fd_, POLLIN, 0};
    // Silence for the whole wait means the connection is still open.
    if (::poll(&p, 1, static_cast<int>(wait.count())) <= 0) return false;
    char c;
    // poll also reports a closed connection as readable, so one byte is read to tell the cases
    // apart: 0 or -1 means closed, 1 means data was waiting. That byte is consumed, and unread
    // answer bytes therefore count as open.
    return ::recv(fd_, &c, 1, MSG_DONTWAIT) <= 0;
  }

 private:
  void reset() {
    if (fd_ >= 0) ::close(fd_);
    // Marks the descriptor as gone, so the destructor does nothing after a failed connect has
    // already closed it.
    fd_ = -1;
  }
  int fd_ = -1;
};

// Writes the header block alone. The length is just what the request claims, so a caller can
// announce a body and send less or none of it.
std::string head(unsigned short port, const std::string& target, std::size_t content_length) {
  return "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(port) +
         "\r\nContent-Type: application/json\r\nContent-Length: " + std::to_string(content_length) +
         "\r\n\r\n";
}

// User plus system time of the whole process, including the sandbox's own threads. A difference of
// two readings shows how hard the server worked in between.
double process_cpu_seconds() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
         static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// googletest constructs the fixture anew for each test, so documents, events and armed faults do
// not carry over to the next one.
class SandboxHardeningTest : public ::testing::Test {
 protected:
  RunningSandbox s;
};

// Sends the same unclosed key through both entry points that read pipe objects: the route with the
// connection record and the print procedure with its token. Both must answer with a refusal.
TEST_F(SandboxHardeningTest, LongPipeObjectsAreReadWithoutRecursion) {
  // Once a regular expression that recursed per character: this text overflowed the stack.
  const std::string long_key = "{|" + std::string(26000, 'a') + "}";
  json e = s.call("/chatrelay/Ejecutarv2", [&] {
    // The connection record is const, so the lambda extends a copy and is called on the spot.
    json body = kConnection;
    body["CPROCEDURE"] = "sputilitarios";
    body["COBSERVACIONES"] = long_key;
    return body;
  }());
  EXPECT_FALSE(e["Exito"].get<bool>());
  EXPECT_FALSE(e["MensajeError"].get<std::string>().empty());
  json print = s.procedure("spvnt_imprimircsvweb", long_key, "20260001");
  EXPECT_FALSE(print["Exito"].get<bool>());

  // A long closing text is still one value.
  const std::string texto(200000, 'x');
  EXPECT_TRUE(
      s.procedure("spvnt_imprimircsvweb",
                  "{|caccion|:cierrecaja,|cnombreticketera|:principal1,|ctexto|:" + texto + "}",
                  "20260001")["Exito"]
          .get<bool>());
  // Comparing the whole text shows it was not cut. Jobs are listed oldest first, so index 0 also
  // shows that the refused print above left no job behind.
  EXPECT_EQ(s.control("print-jobs")["items"][0]["ctexto"], texto);
  expect_still_answers(s);
}

TEST_F(SandboxHardeningTest, DeeplyNestedBodiesAreRefusedBeforeParsing) {
  // depth arrays or objects around a number
  auto nested = [](int depth, const std::string& open, const std::string& close) {
    // For example, depth 2 with square brackets gives [[1]].
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += "1";
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  // The second case is the tightest one: 64 arrays inside the venta object make 65 levels, one
  // more than is accepted further down.
  struct Case {
    const char* route;
    std::string body;
  } cases[] = {
      {"/api/eventos/venta", nested(100000, "[", "]")},
      {"/api/eventos/venta", R"({"venta":)" + nested(64, "[", "]") + "}"},
      {"/Norvek/EmitirV3", R"({"token":"TKDEMO0001","x":)" + nested(100000, "[", "]") + "}"},
      {"/Norvek/EjecutarNorvek", nested(5000, "{\"p\":", "}")},
      {"/__test/documents", nested(100000, "[", "]")},
  };
  // A fault is armed so that requests are also read for their procedure before routing.
  s.control("fault", {{"route", "/Norvek/Login"}, {"kind", "status"}, {"status", 503}});
  for (const auto& c : cases) {
    auto r = s.post(c.route, c.body);
    EXPECT_EQ(r.status, 400) << c.route;
    // With exceptions turned off, parse returns a discarded value for invalid text, so a broken
    // answer fails the assertion below with its route and first 200 characters.
    json e = json::parse(r.body, nullptr, false);
    ASSERT_FALSE(e.is_discarded()) << c.route << ": " << r.body.substr(0, 200);
  }
  json refused = json::parse(s.post("/api/eventos/venta", nested(100000, "[", "]")).body);
  EXPECT_EQ(refused["Exito"], false);
  EXPECT_NE(refused["MensajeError"].get<std::string>().find("anidamiento"), std::string::npos);
  // None of the refused bodies may have been kept as an event.
  EXPECT_TRUE(s.control("events", {{"service", "venta"}})["items"].empty());

  // Nesting up to the limit is stored as sent.
  json modest = json::parse(R"({"venta":)" + nested(63, "[", "]") + "}");
  // 63 arrays plus the surrounding object make 64 levels, the deepest nesting this test expects to
  // pass.
  EXPECT_EQ(s.call("/api/eventos/venta", modest)["ok"], true);
  EXPECT_EQ(s.control("events", {{"service", "venta"}})["items"][0]["body"], modest);
  expect_still_answers(s);
}

TEST_F(SandboxHardeningTest, OtherSitesCanNeitherWriteNorWipe) {
  const std::string port = std::to_string(s.port());
  // A form or a fetch without preflight from another site: text/plain, its own Origin.
  for (const std::string origin :
       {"http://evil.example", "null", "http://127.0.0.1.evil.example"}) {
    auto r = sandbox_test::send(
        s.port(), {"POST",
                   "/Norvek/EmitirV3",
                   boleta().dump(),
                   {{"Origin", origin}, {"Content-Type", "text/plain;charset=UTF-8"}}});
    EXPECT_EQ(r.status, 403) << origin;
    EXPECT_EQ(r.allow_origin, "") << origin;
    // The refusal must also hold for JSON requests with a foreign Origin, since post sends the
    // default content type.
    EXPECT_EQ(sandbox_test::post(s.port(), "/__test/reset", "{}", origin).status, 403) << origin;
  }
  // The 403 says what the client was told; the count proves that the sale was not stored before
  // the refusal.
  EXPECT_EQ(document_count(s), 0);

  // A name that resolves to loopback only by DNS rebinding, or another port.
  for (const std::string& host :
       std::vector<std::string>{"evil.example:" + port, "127.0.0.1:1", "127.0.0.1", "",
                                "localhost.evil.example:" + port}) {
    // An explicit Host replaces the default one. The right address without its port is refused as
    // well, and so is an empty name.
    auto r = sandbox_test::send(s.port(),
                                {"POST", "/Norvek/EmitirV3", boleta().dump(), {{"Host", host}}});
    EXPECT_EQ(r.status, 403) << host;
  }
  EXPECT_EQ(document_count(s), 0);

  // A link or an image on any page sends a GET without Origin: control routes ignore it.
  ASSERT_TRUE(s.call("/Norvek/EmitirV3", boleta())["Exito"].get<bool>());
  for (const std::string method : {"GET", "DELETE"}) {
    EXPECT_EQ(sandbox_test::send(s.port(), {method, "/__test/reset", "", {}}).status, 405);
  }
  // A sale was stored before the loop so that a wipe would be visible: with an empty database the
  // count would be 0 either way.
  EXPECT_EQ(document_count(s), 1);

  // The shell, the test pages and the harness itself still get through.
  for (const std::string& host :
       std::vector<std::string>{"127.0.0.1:" + port, "localhost:" + port, "LOCALHOST:" + port}) {
    for (const std::string origin : {"", "norvek://localhost", "http://127.0.0.1:9321"}) {
      HttpRequest ok{
          "POST", "/Norvek/ListarFamiliasnew", R"({"token":"TKDEMO0001"})", {{"Host", host}}};
      // For the empty origin the header is left out altogether, which is how a client that is not
      // a browser page calls.
      if (!origin.empty()) ok.headers.emplace_back("Origin", origin);
      auto r = sandbox_test::send(s.port(), ok);
      EXPECT_EQ(r.status, 200) << host << " " << origin;
      // The allowed origin is echoed exactly; without an Origin header none is returned. The
      // upper-case host shows that the name is compared without regard to case.
      EXPECT_EQ(r.allow_origin, origin);
    }
  }
}

TEST_F(SandboxHardeningTest, PaymentAmountsAreCheckedEachWithItsOwnMessage) {
  // A case holds a change to a valid boleta and a fragment of the expected message. The change
  // should trip one check alone, otherwise the order of the server's checks decides which message
  // comes back.
  struct Case {
    const char* what;
    std::function<void(json&)> spoil;
    const char* message;  // part of the refusal
  } cases[] = {
      {"paid -1e300", [](json& b) { b["NMONTOPAGADO"] = -1e300; }, "monto pagado no puede"},
      {"paid 0 of 5.00",
       [](json& b) {
         // Header and payment row are both set to 0, so they agree with each other and the refusal
         // is about the sum being too small.
         b["NMONTOPAGADO"] = 0;
         b["PagoCabs"][0]["NPAGOTOTAL"] = 0;
       },
       "no alcanza"},
      {"paid 1e300", [](json& b) { b["NMONTOPAGADO"] = 1e300; }, "monto pagado supera"},
      {"pending negative", [](json& b) { b["NMONTOPENDIENTE"] = -5; }, "monto pendiente"},
      {"payment total negative", [](json& b) { b["PagoCabs"][0]["NPAGOTOTAL"] = -1; },
       "importe del pago"},
      {"sale amount of the payment huge", [](json& b) { b["PagoCabs"][0]["NMONTOVENTA"] = 1e300; },
       "monto de venta del pago"},
      {"change huge", [](json& b) { b["PagoCabs"][0]["NVUELTO"] = 1e300; }, "vuelto"},
      {"change that does not match",
       [](json& b) {
         // 10 paid for 5.00 calls for 5.00 of change, but 0 is sent.
         b["NMONTOPAGADO"] = 10;
         b["PagoCabs"][0]["NPAGOTOTAL"] = 10;
         b["PagoCabs"][0]["NVUELTO"] = 0;
       },
       "no corresponde"},
      {"quantity above the limit",
       [](json& b) { b["DetalleComprobante"][0]["NCANTIDAD"] = "2000000"; }, "supera"},
      {"quantity zero", [](json& b) { b["DetalleComprobante"][0]["NCANTIDAD"] = "0"; },
       "mayor que cero"},
      {"line total above the limit",
       [](json& b) { b["DetalleComprobante"][0]["NVENTATOTAL"] = "100000000000"; },
       "total de la línea"},
      {"sale total above the limit", [](json& b) { b["NTOTAL"] = 1e300; }, "NTOTAL"},
  };
  std::set<std::string> messages;
  for (const auto& c : cases) {
    // A fresh body per case keeps one spoiled field from leaking into the next.
    json body = boleta();
    c.spoil(body);
    json e = s.call("/Norvek/EmitirV3", body);
    ASSERT_FALSE(e["Exito"].get<bool>()) << c.what;
    std::string m = e["MensajeError"];
    EXPECT_NE(m.find(c.message), std::string::npos) << c.what << ": " << m;
    // Written out in full, 1e300 would take 301 digits.
    EXPECT_LT(m.size(), 200u) << c.what << ": no 300-digit numbers in a message";
    messages.insert(m);
  }
  // The set drops duplicates, so two cases answered with the same words would make it smaller than
  // the table.
  EXPECT_EQ(messages.size(), std::size(cases)) << "each refusal says what is wrong";
  EXPECT_EQ(document_count(s), 0);

  // Paying more gives change: 10 for 5.00.
  json change = s.call("/Norvek/EmitirV3", boleta(10));
  ASSERT_TRUE(change["Exito"].get<bool>()) << change;
  // Rpta is a string that itself holds JSON, so it needs a second parse.
  long long id = json::parse(change["Rpta"].get<std::string>())["NCODFACTURA"];
  auto ticket = s.procedure("spVNT_FACTURATICKETCSVWEB",
                            std::to_string(id) + "|" + std::to_string(id) + "|")["Rpta"]
                    .get<std::string>();
  EXPECT_NE(ticket.find("|10.00|"), std::string::npos) << "paid amount printed as sent";
}

TEST(SandboxLimitsTest, OversizedHeadersAreAnswered431) {
  RunningSandbox s;
  RawClient c(s.port());
  ASSERT_TRUE(c.ok());
  std::string request = head(s.port(), "/Norvek/ListarFamiliasnew", 22);
  // The head ends in two line breaks of two bytes each. Inserting two bytes before the end puts
  // the 64 KiB header after the last one and before the blank line.
  request.insert(request.size() - 2, "X-Relleno: " + std::string(64 * 1024, 'a') + "\r\n");
  c.send(request + R"({"token":"TKDEMO0001"})");
  std::string answer = c.receive(2s);
  EXPECT_EQ(answer.substr(0, 12), "HTTP/1.1 431") << answer.substr(0, 200);
  EXPECT_NE(answer.find("\"Exito\":false"), std::string::npos);
  expect_still_answers(s);
}

TEST(SandboxLimitsTest, DrainAfterAnEarlyAnswerEndsAfterAFixedTime) {
  norvek::sandbox::HttpLimits limits;
  limits.drain_time = 1000ms;
  RunningSandbox s(limits);
  RawClient c(s.port());
  ASSERT_TRUE(c.ok());
  // Announces 50 MiB and sends none of it, so the 413 has to come from the header alone.
  ASSERT_TRUE(c.send(head(s.port(), "/Norvek/EmitirV3", 50 * 1024 * 1024)));
  EXPECT_NE(c.receive(500ms).find("413"), std::string::npos);
  // Keep sending one byte at a time: the drain must not be extended by each byte.
  auto start = std::chrono::steady_clock::now();
  bool closed = false;
  while (std::chrono::steady_clock::now() - start < 6s) {
    // A write can still succeed just after the server has closed; a later one fails. The close is
    // therefore noticed up to a few rounds of 100 ms late.
    if (!c.send("x")) {
      closed = true;
      break;
    }
    std::this_thread::sleep_for(100ms);
  }
  auto elapsed = std::chrono::steady_clock::now() - start;
  EXPECT_TRUE(closed) << "the server kept reading a trickling client";
  // The drain of 1 s is already running during the 500 ms read, so the close is due about half a
  // second into the loop. If each byte restarted the drain, the loop would run its full 6 s.
  EXPECT_LT(elapsed, 3s);
  expect_still_answers(s);
}

TEST(SandboxLimitsTest, SlowClientsBeyondTheCapAreShedAndPagesGetThrough) {
  norvek::sandbox::HttpLimits limits;
  limits.max_connections = 8;
  RunningSandbox s(limits);
  std::vector<std::unique_ptr<RawClient>> slow;
  for (int i = 0; i < 24; ++i) {
    slow.push_back(std::make_unique<RawClient>(s.port()));
    ASSERT_TRUE(slow.back()->ok());
    // The header stops in the middle of a line, so the server has no complete request to answer.
    slow.back()->send("POST /Norvek/EmitirV3 HTTP/1.1\r\nHost: 127.0.0.1:");  // and no more
  }
  // Ordinary requests keep being answered while the crowd holds its connections.
  for (int i = 0; i < 5; ++i) {
    auto start = std::chrono::steady_clock::now();
    expect_still_answers(s);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
  }
  int closed = 0;
  // A closed connection reports at once and an open one costs the full 200 ms, so eight survivors
  // take about 1.6 s.
  for (auto& c : slow) closed += c->closed_by_server(200ms) ? 1 : 0;
  // 24 clients against a cap of 8 leave at least 16 that must have been dropped. More is fine,
  // because ordinary requests needed places too.
  EXPECT_GE(closed, 24 - 8);
  EXPECT_LE(s.open_connections(), 8u);
}

TEST(SandboxLimitsTest, AcceptDoesNotSpinWhenDescriptorsRunOut) {
  RunningSandbox s;
  rlimit original{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &original), 0);
  int open = 0;
  // F_GETFD fails for a number that is not open, so this counts the descriptors in use among the
  // first 4096.
  for (int fd = 0; fd < 4096; ++fd) open += fcntl(fd, F_GETFD) != -1 ? 1 : 0;
  rlimit lowered = original;
  // Lowers the soft limit and leaves the hard one alone, so the old value can be restored without
  // privileges. The margin of 32 keeps the filling loop short.
  lowered.rlim_cur = static_cast<rlim_t>(open + 32);
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &lowered), 0);

  // Fill the table, then let one client in: the server cannot accept it.
  std::vector<int> fillers;
  for (int fd; (fd = ::open("/dev/null", O_RDONLY)) >= 0;) fillers.push_back(fd);
  ::close(fillers.back());
  // Exactly one descriptor has been freed, and the client's socket takes it. The accepting side
  // needs another one in the same process and finds none.
  fillers.pop_back();
  auto client = std::make_unique<RawClient>(s.port());
  // Connecting works without an accept, because the kernel completes the handshake for a listening
  // socket and queues the connection.
  ASSERT_TRUE(client->ok());

  double before = process_cpu_seconds();
  std::this_thread::sleep_for(1s);
  double busy = process_cpu_seconds() - before;

  // Descriptors and limit come back before the checks, since the requests that follow need new
  // sockets on both sides.
  for (int fd : fillers) ::close(fd);
  setrlimit(RLIMIT_NOFILE, &original);
  EXPECT_LT(busy, 0.3) << "the accept loop spun for " << busy << " s of CPU in 1 s";

  // Once descriptors are back, the waiting client is served.
  ASSERT_TRUE(
      client->send(head(s.port(), "/Norvek/ListarFamiliasnew", 22) + R"({"token":"TKDEMO0001"})"));
  EXPECT_NE(client->receive(2s).find("HTTP/1.1 200"), std::string::npos);
  expect_still_answers(s);
}

}  // namespace
