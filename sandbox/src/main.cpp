// norvek-sandbox: the vendor's services on loopback, for demos and end-to-end tests.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <iostream>
#include <thread>
#include <vector>

#include "app.hpp"
#include "auth/access_token.hpp"
#include "database.hpp"
#include "http_server.hpp"
#include "options.hpp"

int main(int argc, char** argv) {
  using namespace norvek::sandbox;
  auto parsed = parse_options(std::vector<std::string>(argv + 1, argv + argc));
  if (parsed.help) {
    std::cout << usage();
    return 0;
  }
  if (!parsed.options) {
    std::cerr << "norvek-sandbox: " << parsed.error << "\n" << usage();
    return 2;
  }
  const Options& o = *parsed.options;
  try {
    auth::set_token_key(o.token_key);
    Database db(o.db, o.seed);
    App app(db, o.test_control);
    boost::asio::io_context ioc(o.threads);
    boost::asio::ip::tcp::endpoint endpoint(boost::asio::ip::make_address(o.bind), o.port);
    HttpServer server(ioc, endpoint, app);
    boost::asio::signal_set signals(ioc, SIGINT, SIGTERM);
    signals.async_wait([&](const boost::system::error_code&, int) { ioc.stop(); });
    std::cout << "norvek-sandbox listening on http://" << o.bind << ":" << server.port()
              << std::endl;
    std::vector<std::thread> pool;
    for (int i = 1; i < o.threads; ++i) pool.emplace_back([&ioc] { ioc.run(); });
    ioc.run();
    for (auto& t : pool) t.join();
  } catch (const std::exception& e) {
    std::cerr << "norvek-sandbox: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
