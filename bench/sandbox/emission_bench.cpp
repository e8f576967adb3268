// 50 clients emit one sale each at the same moment against a running sandbox (started with
// --test-control); then checks that there are exactly 50 documents with distinct numbers and
// that the stock fell by exactly the quantity sold. Busy answers are retried, as the page does.
#include <boost/asio/ip/tcp.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

namespace beast = boost::beast;
namespace http = beast::http;
namespace net = boost::asio;
using nlohmann::json;
using tcp = net::ip::tcp;

// Blocking round trip on a connection and io_context of its own, so the client threads of main
// share nothing here. It throws on a network error or an answer that is not JSON; the HTTP status
// is not looked at.
static json post_json(unsigned short port, const std::string& target, const json& body) {
  net::io_context ioc;
  beast::tcp_stream stream(ioc);
  stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
  http::request<http::string_body> req{http::verb::post, target, 11};
  req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
  req.set(http::field::content_type, "application/json");
  req.body() = body.dump();
  req.prepare_payload();
  http::write(stream, req);
  beast::flat_buffer buffer;
  http::response<http::string_body> res;
  http::read(stream, buffer, res);
  return json::parse(res.body());
}

// Sells quantity 1 of product 102 from warehouse 1. The stock check in main depends on this: it
// reads that same product and warehouse and expects a fall of one unit per client.
static json sale() {
  return {
      {"token", "TKDEMO0001"},
      {"CCODDOCUMENTOIMP", "2"},
      {"CCODCLIENTE", 3},
      {"CNOMBRECLIENTE", "CLIENTES VARIOS"},
      {"CCODDOCCLIENTE", "01"},
      {"CNUMDOCCLIENTE", "88888888"},
      {"CCODVENDEDOR", "2"},
      {"CCODALMACEN", "1"},
      {"NTOTAL", 4.0},
      {"NMONTOPAGADO", 4.0},
      {"NMONTOPENDIENTE", 0},
      {"COBSERVACIONES", "EFECTIVO"},
      {"CUSERCREA", "EFECTIVO:4.00"},
      {"DetalleComprobante", json::array({{{"NCODPRODUCTO", "102"},
                                           {"CPRODUCTODESC", "ARROZ AÑEJO X KG"},
                                           {"NCANTIDAD", "1"},
                                           {"NVENTATOTAL", "4.00"}}})},
      {"PagoCabs",
       json::array({{{"NPAGOTOTAL", 4.0}, {"NMONTOVENTA", 4.0}, {"NVUELTO", 0}, {"NCAJA", "1"}}})}};
}

// Rounds of 200 catalog requests sent at the same moment, each on its own open connection,
// from one event loop (so that 200 client threads do not measure the scheduler instead); the
// figure is the 99th percentile of their answer times.
struct BurstClient {
  // Connects while constructing, so the connection set-up falls outside the measured times. The
  // request is built once and sent again in each round.
  BurstClient(net::io_context& ioc, unsigned short port) : stream(ioc) {
    stream.connect(tcp::endpoint(net::ip::make_address("127.0.0.1"), port));
    stream.socket().set_option(tcp::no_delay(true));
    req = {http::verb::post, "/Norvek/EjecutarNorvek", 11};
    req.set(http::field::host, "127.0.0.1:" + std::to_string(port));
    req.set(http::field::content_type, "application/json");
    req.body() =
        R"({"token":"TKDEMO0001","procedure":"spINV_ALMACENLISTACSVWEB","parametros":"1|1|"})";
    req.prepare_payload();
  }
  // Writes the request, then reads the answer, and calls done once at the end of either path. The
  // callbacks hold this, so the client must stay at its address until done has run.
  template <typename Done>
  void send(std::chrono::steady_clock::time_point t0, Done done) {
    // A failed write reports -1 ms and false: the value sorts to the front of the latencies, but
    // the failure still fails the run.
    http::async_write(stream, req, [this, t0, done](beast::error_code ec, std::size_t) {
      if (ec) return done(-1.0, false);
      // Drops the previous round's answer, so that the read starts from an empty message.
      res = {};
      http::async_read(stream, buffer, res, [this, t0, done](beast::error_code e, std::size_t) {
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        // The status alone is not enough, because a business refusal also arrives with HTTP 200.
        // The search text has no space after the colon and so relies on the compact JSON that
        // envelope writes.
        done(ms, !e && res.result_int() == 200 &&
                     res.body().find("\"Exito\":true") != std::string::npos);
      });
    });
  }
  beast::tcp_stream stream;
  beast::flat_buffer buffer;
  http::request<http::string_body> req;
  http::response<http::string_body> res;
};

// All callbacks run on this one thread inside ioc.run(), so latencies and failures need no lock.
static int catalog_burst(unsigned short port, int clients, int rounds) {
  net::io_context ioc;
  std::vector<std::unique_ptr<BurstClient>> conns;
  for (int i = 0; i < clients; ++i) conns.push_back(std::make_unique<BurstClient>(ioc, port));
  std::vector<double> latencies;
  int failures = 0;
  for (int r = 0; r < rounds; ++r) {
    // One start time serves the whole round, so a latency includes the time a request waits behind
    // the others in this client.
    auto t0 = std::chrono::steady_clock::now();
    for (auto& c : conns) {
      c->send(t0, [&](double ms, bool ok) {
        latencies.push_back(ms);
        if (!ok) ++failures;
      });
    }
    // run() leaves the context stopped once its work is done; without restart() the next round's
    // run() would return at once. Since run() waits for the last answer, rounds do not overlap.
    ioc.restart();
    ioc.run();
  }
  std::sort(latencies.begin(), latencies.end());
  auto pct = [&](double p) {
    // The index is cut to a whole number: 20 rounds of 200 give 4000 values, and 0.99 * 3999 =
    // 3959.01 picks index 3959, with 40 values after it.
    return latencies[static_cast<std::size_t>(p * (latencies.size() - 1))];
  };
  double p99 = pct(0.99);
  bool ok = p99 <= 50.0 && failures == 0;
  std::printf(
      "catalog burst: %d rounds of %d simultaneous requests, p50 %.1f ms, p90 %.1f ms, "
      "p99 %.1f ms, max %.1f ms, %d failures: %s\n",
      rounds, clients, pct(0.5), pct(0.9), p99, latencies.back(), failures, ok ? "OK" : "FALLA");
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc < 2) {
    std::cerr << "uso: sandbox_emission_bench PUERTO [catalog]\n";
    return 2;
  }
  auto port = static_cast<unsigned short>(std::stoi(argv[1]));
  if (argc > 2 && std::string(argv[2]) == "catalog") return catalog_burst(port, 200, 20);
  const int clients = 50;
  auto stock_of = [&] {
    return post_json(port, "/__test/stock", {{"product", 102}, {"warehouse", 1}})["stock"]
        .get<double>();
  };
  // The counts before and after frame the run, so another client emitting in the meantime would
  // make the check fail.
  int before = post_json(port, "/__test/documents", json::object())["count"];
  double stock_before = stock_of();

  std::mutex m;
  std::vector<std::string> numbers;
  std::vector<double> latencies;
  int busy = 0;
  std::vector<std::thread> threads;
  auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < clients; ++i) {
    threads.emplace_back([&] {
      // The page's schedule: attempts at 0, +1000 and +2000 ms while the answer is busy.
      for (int attempt = 0; attempt < 3; ++attempt) {
        // The wait starts when the previous answer has arrived: 1000 ms before the second attempt,
        // 2000 ms more before the third.
        if (attempt > 0) std::this_thread::sleep_for(std::chrono::milliseconds(1000 * attempt));
        auto t0 = std::chrono::steady_clock::now();
        json e = post_json(port, "/Norvek/EmitirV3", sale());
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0)
                        .count();
        // The lock is taken after the answer is in, so the requests themselves overlap; it guards
        // numbers, latencies and busy.
        std::lock_guard<std::mutex> lock(m);
        latencies.push_back(ms);
        // Rpta is a string that itself holds JSON, hence the second parse to reach the document
        // number.
        if (e["Exito"].get<bool>()) {
          numbers.push_back(json::parse(e["Rpta"].get<std::string>())["CNUMFACTURA"]);
          return;
        }
        // Reached on an answer with Exito false. After the third one the thread ends without
        // adding a number, and the size check below then reports the failure.
        ++busy;
      }
    });
  }
  for (auto& t : threads) t.join();
  double wall =
      std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  int after = post_json(port, "/__test/documents", json::object())["count"];
  double stock_after = stock_of();
  std::set<std::string> distinct(numbers.begin(), numbers.end());
  std::sort(latencies.begin(), latencies.end());
  // A number given twice shrinks the set, e.g. 50 confirmed but 49 distinct. Stock is compared
  // with a tolerance because it is a double.
  bool ok = static_cast<int>(numbers.size()) == clients &&
            static_cast<int>(distinct.size()) == clients && after - before == clients &&
            std::abs((stock_before - stock_after) - clients) < 1e-6;
  std::printf(
      "emission: %d clients, %zu confirmed, %zu distinct numbers, %d new documents, "
      "stock %.3f -> %.3f, %d busy answers retried, wall %.1f ms, p50 %.1f ms, max %.1f ms: %s\n",
      clients, numbers.size(), distinct.size(), after - before, stock_before, stock_after, busy,
      wall, latencies[latencies.size() / 2], latencies.back(), ok ? "OK" : "FALLA");
  return ok ? 0 : 1;
}
