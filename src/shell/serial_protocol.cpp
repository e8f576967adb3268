/*
 * Turns the JSON text a page sends into one typed request, and results back into JSON text. It
 * keeps no state and touches no port. parse_request checks who is asking, then dispatches on "op";
 * its helpers return a request or a Failure through the same type, so bad input comes back as a
 * value for failure_answer to serialise. Answers carry an "ok" flag, and failures use the error
 * names scripts know from web APIs, with a Spanish message.
 */
#include "shell/serial_protocol.hpp"

#include <nlohmann/json.hpp>

#include "common/encoding.hpp"

#include <array>
#include <climits>
#include <cstdint>
#include <type_traits>

namespace norvek::serial {

using nlohmann::json;

namespace {

Failure invalid_message() { return {"TypeError", "Mensaje serial no válido."}; }
Failure invalid_settings() { return {"TypeError", "Configuración del puerto serial no válida."}; }

// By default dump throws on invalid UTF-8. Replacing the bad bytes means that a device name or
// system message with stray bytes still produces an answer.
std::string text_of(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

// A whole number within [low, high]; JavaScript sends integral values without a fraction.
std::optional<int> whole_in(const json& value, long long low, long long high) {
  // The parser stores non-negative integers as unsigned and negative ones as signed, so each kind
  // needs its own range check. Callers must pass a non-negative `high`, and bounds that fit an
  // int.
  if (value.is_number_unsigned()) {
    const auto number = value.get<std::uint64_t>();
    // The upper bound is tested first, in unsigned arithmetic: a value near 2^64 would turn
    // negative if it were cast to long long before that.
    if (number > static_cast<std::uint64_t>(high) || static_cast<long long>(number) < low) {
      return std::nullopt;
    }
    return static_cast<int>(number);
  }
  if (value.is_number_integer()) {
    const auto number = value.get<std::int64_t>();
    if (number < low || number > high) return std::nullopt;
    return static_cast<int>(number);
  }
  // Floats end here too, so 9600.0 written with its fraction is refused, as are strings and
  // booleans.
  return std::nullopt;
}

// A field that may be left out (then `fallback`) but, when given, must be one of `allowed`.
template <typename T, std::size_t N>
std::optional<T> choice(const json& message, const char* key, T fallback,
                        const std::array<T, N>& allowed) {
  // A null counts as left out. An empty result means the value given was wrong: for "dataBits", a
  // missing field gives 8, 7 gives 7, and 6 or the string "7" gives nullopt.
  const auto it = message.find(key);
  if (it == message.end() || it->is_null()) return fallback;
  std::optional<T> given;
  if constexpr (std::is_same_v<T, int>) {
    given = whole_in(*it, INT_MIN, INT_MAX);
  } else {
    if (it->is_string()) given = it->template get<std::string>();
  }
  if (!given) return std::nullopt;
  for (const auto& candidate : allowed) {
    if (candidate == *given) return given;
  }
  return std::nullopt;
}

std::optional<std::string> path_field(const json& message) {
  const auto it = message.find("port");
  if (it == message.end() || !it->is_string() || it->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return it->get<std::string>();
}

// Valid handles start at 1; zero, a negative number, a wrong type and a missing field all give
// nullopt.
std::optional<int> handle_field(const json& message) {
  const auto it = message.find("handle");
  return it == message.end() ? std::nullopt : whole_in(*it, 1, INT_MAX);
}

Request parse_open(const json& message) {
  auto path = path_field(message);
  if (!path) return invalid_message();
  OpenPort open{std::move(*path), {}};
  const auto baud = message.find("baudRate");
  // Unlike the other settings, the baud rate has no fallback: leaving it out, or sending null,
  // makes the settings invalid.
  const auto baud_rate = baud == message.end() ? std::nullopt : whole_in(*baud, 1, INT_MAX);
  const auto data_bits = choice(message, "dataBits", 8, std::array<int, 2>{7, 8});
  const auto stop_bits = choice(message, "stopBits", 1, std::array<int, 2>{1, 2});
  const auto parity = choice(message, "parity", std::string("none"),
                             std::array<std::string, 3>{"none", "even", "odd"});
  const auto flow = choice(message, "flowControl", std::string("none"),
                           std::array<std::string, 2>{"none", "hardware"});
  if (!baud_rate || !data_bits || !stop_bits || !parity || !flow) return invalid_settings();
  open.settings = LineSettings{*baud_rate, *data_bits, *stop_bits, *parity, *flow == "hardware"};
  return open;
}

Request parse_write(const json& message) {
  const auto handle = handle_field(message);
  const auto data = message.find("data");
  if (!handle || data == message.end() || !data->is_string()) return invalid_message();
  const auto& text = data->get_ref<const std::string&>();
  // Refused before decoding, so an oversized message costs no second copy.
  if (text.size() > (kMaxWriteBytes + 2) / 3 * 4) return failures::too_large();
  auto bytes = encoding::base64_decode(text);  // strict: padded, no white space
  if (!bytes) return invalid_message();
  // The length test above rounds up to whole groups of three: 16 characters can hold 12 bytes
  // where the limit is 10. The exact size is known only after decoding.
  if (bytes->size() > kMaxWriteBytes) return failures::too_large();
  return WritePort{*handle, std::move(*bytes)};
}

// Unknown details are left out rather than sent as null or empty, so the page must treat every key
// but "port" as optional.
json port_json(const PortDescription& port) {
  json value{{"port", port.path}};
  if (port.usb_vendor_id) value["usbVendorId"] = *port.usb_vendor_id;
  if (port.usb_product_id) value["usbProductId"] = *port.usb_product_id;
  if (!port.name.empty()) value["name"] = port.name;
  return value;
}

// `value` must be an object, because assigning by key throws on an array; list_answer therefore
// puts its array under "ports".
std::string ok_with(json value) {
  value["ok"] = true;
  return text_of(value);
}

}  // namespace

std::string origin_of(std::string_view uri) {
  const auto scheme_end = uri.find("://");
  if (scheme_end == std::string_view::npos || scheme_end == 0) return {};
  const auto host_end = uri.find_first_of("/?#", scheme_end + 3);
  const auto origin = uri.substr(0, host_end);
  if (origin.size() == scheme_end + 3) return {};
  return std::string(origin);
}

// Both the sending document and the page the view shows must have the page origin; matching only
// one is not enough. The test runs before any parsing, so a foreign message gets SecurityError
// whatever it contains.
Request parse_request(std::string_view message, std::string_view sender_origin,
                      std::string_view view_uri, std::string_view page_origin) {
  // Serial ports are for the shop's own pages only, never for a frame of another origin.
  if (sender_origin != page_origin || origin_of(view_uri) != page_origin) {
    return Failure{"SecurityError", "Esta página no puede usar puertos seriales."};
  }
  // With exceptions turned off, malformed text yields a discarded value. That is not an object, so
  // it takes the same exit as a valid array or number.
  const json parsed = json::parse(message, nullptr, false);
  if (!parsed.is_object()) return invalid_message();
  const auto op = parsed.find("op");
  if (op == parsed.end() || !op->is_string()) return invalid_message();
  const auto& name = op->get_ref<const std::string&>();
  if (name == "list") return ListPorts{};
  if (name == "request") return RequestPort{};
  if (name == "open") return parse_open(parsed);
  if (name == "write") return parse_write(parsed);
  if (name == "close") {
    const auto handle = handle_field(parsed);
    if (!handle) return invalid_message();
    return ClosePort{*handle};
  }
  if (name == "forget") {
    auto path = path_field(parsed);
    if (!path) return invalid_message();
    return ForgetPort{std::move(*path)};
  }
  return Failure{"NotSupportedError", "Operación serial desconocida."};
}

std::string failure_answer(const Failure& failure) {
  return text_of(json{{"ok", false}, {"name", failure.name}, {"message", failure.message}});
}

std::string done_answer() { return ok_with(json::object()); }

// The list starts as an explicit array, so having no ports is sent as [] and not as null.
std::string list_answer(const std::vector<PortDescription>& ports) {
  json list = json::array();
  for (const auto& port : ports) list.push_back(port_json(port));
  return ok_with({{"ports", std::move(list)}});
}

// The outer "port" holds the whole description, whose own "port" is the path.
std::string port_answer(const PortDescription& port) {
  return ok_with({{"port", port_json(port)}});
}

std::string open_answer(int handle) {
  // The page refuses an oversized write itself, with the same words, before copying it here.
  return ok_with({{"handle", handle},
                  {"maxWrite", kMaxWriteBytes},
                  {"maxWriteMessage", failures::too_large().message}});
}

std::string written_answer(std::size_t bytes) { return ok_with({{"written", bytes}}); }

namespace failures {

Failure not_authorised() { return {"NotFoundError", "El puerto serial no está autorizado."}; }
Failure already_open() { return {"InvalidStateError", "El puerto serial ya está abierto."}; }
Failure not_open() { return {"InvalidStateError", "La impresora web no está conectada."}; }
Failure open_failed(std::string_view path, std::string_view reason) {
  return {"NetworkError",
          "No se pudo abrir el puerto serial " + std::string(path) + ": " + std::string(reason)};
}
Failure lost(std::string_view reason) { return {"NetworkError", std::string(reason)}; }
Failure no_port_chosen() { return {"NotFoundError", "No se eligió ningún puerto serial."}; }
Failure chooser_busy() { return {"InvalidStateError", "Ya hay una selección de puerto en curso."}; }
Failure closed_before_sent() {
  return {"AbortError", "El puerto serial se cerró antes de enviar los datos."};
}
// Both parse_write and open_answer take their wording from here, so the page and the shell report
// an oversized write alike. The size is written out in the text, so it has to change together with
// kMaxWriteBytes.
Failure too_large() {
  return {"QuotaExceededError",
          "Los datos para la impresora superan el máximo de 1 MiB por envío."};
}
Failure too_much_pending() {
  return {"QuotaExceededError",
          "La impresora todavía tiene datos pendientes. Espera a que termine e inténtalo de "
          "nuevo."};
}

}  // namespace failures

}  // namespace norvek::serial
