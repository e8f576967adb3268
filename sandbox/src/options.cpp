/*
 * Turns the command-line words into one Options value, checking each value as it is read so that
 * later code can use it without testing it again. Parsing stops at the first problem and hands
 * back a result whose options stay empty, with the message in error; a help request also leaves
 * options empty but sets its own flag. A caller therefore looks at help first, then at options.
 */
#include "options.hpp"

#include <boost/asio/ip/address.hpp>

#include "cors.hpp"
#include "text.hpp"

namespace norvek::sandbox {

std::string usage() {
  return "uso: norvek-sandbox [--port N] [--db ARCHIVO] [--seed demo|large] [--bind 127.0.0.1]"
         " [--test-control] [--allow-origin http://HOST:PUERTO]... [--threads N]"
         " [--token-key CLAVE] [--voice-demo CARPETA]\n"
         "  --test-control   rutas /__test/ y páginas de prueba en http://127.0.0.1 y localhost\n"
         "  --allow-origin   admite las páginas de ese origen (repetible)\n";
}

ParsedOptions parse_options(const std::vector<std::string>& args) {
  ParsedOptions out;
  Options o;
  auto fail = [&](const std::string& message) {
    out.error = message;
    return out;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Moves i on to the value, so the loop's own ++i then steps past it: for {"--port", "8080"} it
    // is called at i = 0, returns args[1] and leaves i at 1. The reference a was bound earlier and
    // still names the option in messages.
    auto value = [&]() -> std::optional<std::string> {
      if (i + 1 >= args.size()) return std::nullopt;
      return args[++i];
    };
    if (a == "--help" || a == "-h") {
      out.help = true;
      return out;
    } else if (a == "--test-control") {
      o.test_control = true;
    } else if (a == "--token-key") {
      auto v = value();
      if (!v || v->size() < 16)
        return fail("--token-key necesita una clave de 16 caracteres o más");
      o.token_key = *v;
    } else if (a == "--allow-origin") {
      auto v = value();
      if (!v || !is_origin(*v)) {
        return fail("--allow-origin necesita un origen como http://127.0.0.1:8080 (sin ruta)");
      }
      o.allow_origins.push_back(*v);
    } else if (a == "--voice-demo") {
      auto v = value();
      if (!v || v->empty()) return fail("--voice-demo necesita una carpeta");
      o.voice_demo = *v;
    } else if (a == "--port" || a == "--db" || a == "--seed" || a == "--bind" || a == "--threads") {
      auto v = value();
      if (!v) return fail("falta el valor de " + a);
      if (a == "--port") {
        auto n = parse_integer(*v);
        // The range test comes before the cast to unsigned short, which would otherwise wrap:
        // 65536 would become 0. A plain 0 passes and asks the system for a free port.
        if (!n || *n < 0 || *n > 65535) return fail("puerto no válido: " + *v);
        o.port = static_cast<unsigned short>(*n);
      } else if (a == "--threads") {
        auto n = parse_integer(*v);
        if (!n || *n < 1 || *n > 64) return fail("número de hilos no válido: " + *v);
        o.threads = static_cast<int>(*n);
      } else if (a == "--db") {
        if (v->empty()) return fail("--db necesita un archivo");
        o.db = *v;
      } else if (a == "--seed") {
        if (*v != "demo" && *v != "large") return fail("--seed acepta demo o large");
        o.seed = *v;
      } else {
        boost::system::error_code ec;
        auto addr = boost::asio::ip::make_address(*v, ec);
        if (ec || !addr.is_loopback()) {
          return fail("--bind solo acepta una dirección de loopback (127.0.0.1): " + *v);
        }
        o.bind = *v;
      }
    } else {
      return fail("opción desconocida: " + a);
    }
  }
  out.options = o;
  return out;
}

}  // namespace norvek::sandbox
