// Customers by DNI or RUC; unknown numbers are registered from the identity registry.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "store/customer_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {

// Finds a customer by document number and keeps their contact data. consulta_ruc_dni looks among
// the company's own customers first and in the identity registry second, storing what the registry
// gives, so the next query for that number finds the stored customer. update_customer later
// changes phone and address by the same number.
Response consulta_ruc_dni(App& app, const Request& req) {
  json body = parse_body(req);
  Company c = company_by_token(app, text_field(body, "token"));
  std::string numero = trim(text_or_number_field(body, "CNUMDOCCLIENTE"));
  std::string tipo = trim(text_or_number_field(body, "CCODDOCCLIENTE"));
  if (!is_digits(numero) || (numero.size() != 8 && numero.size() != 11)) {
    throw Refusal("El número de documento debe tener 8 dígitos (DNI) u 11 dígitos (RUC).");
  }
  // Only the 11 digit form has this further check; a DNI is judged by its length and digits.
  if (numero.size() == 11 && !ruc_is_valid(numero)) {
    throw Refusal("El RUC " + numero + " no es válido.");
  }
  return app.db().transaction([&](SQLite::Database& db) {
    auto customer = customer_store::by_number(db, c.id, numero);
    if (!customer) {
      auto identity = customer_store::registry_lookup(db, numero);
      if (!identity) {
        // Not found is returned, not thrown, and at this point nothing has been written.
        return envelope(false, "", "No se encontraron datos para el documento " + numero + ".");
      }
      Customer fresh;
      // An 11 digit number is stored as type "06" whatever the caller sent. An 8 digit one keeps
      // the caller's type, or gets "01" when that is blank.
      fresh.tipo_doc = numero.size() == 11 ? "06" : (tipo.empty() ? "01" : tipo);
      fresh.numero = numero;
      fresh.razon_social = identity->razon_social;
      fresh.domicilio_fiscal = identity->domicilio;
      fresh.direccion = identity->domicilio;
      // The new id is kept because the answer below reports it as NCODCLIENTE.
      fresh.id = customer_store::insert(db, c.id, fresh);
      customer = fresh;
    }
    json rpta = {{"NCODCLIENTE", customer->id},
                 {"RazonSocial", customer->razon_social},
                 {"DomicilioFiscal", customer->domicilio_fiscal},
                 {"Direccion", customer->direccion},
                 {"Telefono", customer->telefono}};
    return envelope(true, rpta.dump());
  });
}

namespace proc {

std::string update_customer(App& app, const Company& c, const std::string& p) {
  auto values = split_positional(p);
  if (values.empty() || trim(values[0]).empty()) throw Refusal("Falta el número del cliente.");
  std::string numero = trim(values[0]);
  // Phone and address are optional positions: a missing one becomes empty text, which passes the
  // checks below.
  std::string telefono = values.size() > 1 ? trim(values[1]) : "";
  std::string direccion = values.size() > 2 ? trim(values[2]) : "";
  if (!telefono.empty() && (!is_digits(telefono) || telefono.size() > 15)) {
    throw Refusal("El teléfono del cliente no es válido.");
  }
  if (numero == "88888888") return "OK";  // the generic customer keeps no contact data
  app.db().with([&](SQLite::Database& db) {
    // A long address is cut to its first 250 bytes, whereas a long phone is refused above.
    customer_store::update_contact(db, c.id, numero, telefono, direccion.substr(0, 250));
  });
  return "OK";
}

}  // namespace proc
}  // namespace norvek::sandbox::handlers
