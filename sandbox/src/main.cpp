// norvek-sandbox: the vendor's services on loopback, for demos and end-to-end tests.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "app.hpp"
#include "auth/access_token.hpp"
#include "auth/exchange.hpp"
#include "database.hpp"
#include "http_server.hpp"
#include "options.hpp"
#include "realtime/demo_voice.hpp"
#include "realtime/realtime.hpp"

namespace {

// The demo's speech service hears the last line of FOLDER/escucha.txt; the portal token to paste
// into the assistant's credential dialog is written beside it (valid 12 hours, this run only).
void start_voice_demo(norvek::sandbox::App& app, const std::filesystem::path& folder) {
  using namespace norvek::sandbox;
  std::filesystem::create_directories(folder);
  app.realtime().set_demo_folder(folder);
  const std::string token = auth::demo_portal_token(app, std::chrono::hours(12));
  const std::filesystem::path path = folder / realtime::kDemoTokenFile;
  {
    std::ofstream out(path, std::ios::trunc);
    out << token << "\n";
    if (!out) throw std::runtime_error("no se pudo escribir " + path.string());
  }
  // A credential, if only the demo's: readable by its owner alone.
  std::filesystem::permissions(
      path, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
}

}  // namespace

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
    for (const auto& origin : o.allow_origins) app.allow_origin(origin);
    if (!o.voice_demo.empty()) start_voice_demo(app, o.voice_demo);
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
