// Customers by DNI or RUC; unknown numbers are registered from the identity registry.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "store/customer_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {

Response consultaRucDni(App& app, const Request& req) {
  json body = parseBody(req);
  Company c = companyByToken(app, textField(body, "token"));
  std::string numero = trim(textOrNumberField(body, "CNUMDOCCLIENTE"));
  std::string tipo = trim(textOrNumberField(body, "CCODDOCCLIENTE"));
  if (!isDigits(numero) || (numero.size() != 8 && numero.size() != 11)) {
    throw Rechazo("El número de documento debe tener 8 dígitos (DNI) u 11 dígitos (RUC).");
  }
  if (numero.size() == 11 && !rucValido(numero)) {
    throw Rechazo("El RUC " + numero + " no es válido.");
  }
  return app.db().transaction([&](SQLite::Database& db) {
    auto customer = customer_store::byNumber(db, c.id, numero);
    if (!customer) {
      auto identity = customer_store::registryLookup(db, numero);
      if (!identity) {
        return envelope(false, "", "No se encontraron datos para el documento " + numero + ".");
      }
      Customer fresh;
      fresh.tipoDoc = numero.size() == 11 ? "06" : (tipo.empty() ? "01" : tipo);
      fresh.numero = numero;
      fresh.razonSocial = identity->razonSocial;
      fresh.domicilioFiscal = identity->domicilio;
      fresh.direccion = identity->domicilio;
      fresh.id = customer_store::insert(db, c.id, fresh);
      customer = fresh;
    }
    json rpta = {{"NCODCLIENTE", customer->id},
                 {"RazonSocial", customer->razonSocial},
                 {"DomicilioFiscal", customer->domicilioFiscal},
                 {"Direccion", customer->direccion},
                 {"Telefono", customer->telefono}};
    return envelope(true, rpta.dump());
  });
}

namespace proc {

std::string actualizarCliente(App& app, const Company& c, const std::string& p) {
  auto values = splitPositional(p);
  if (values.empty() || trim(values[0]).empty()) throw Rechazo("Falta el número del cliente.");
  std::string numero = trim(values[0]);
  std::string telefono = values.size() > 1 ? trim(values[1]) : "";
  std::string direccion = values.size() > 2 ? trim(values[2]) : "";
  if (!telefono.empty() && (!isDigits(telefono) || telefono.size() > 15)) {
    throw Rechazo("El teléfono del cliente no es válido.");
  }
  if (numero == "88888888") return "OK";  // the generic customer keeps no contact data
  app.db().with([&](SQLite::Database& db) {
    customer_store::updateContact(db, c.id, numero, telefono, direccion.substr(0, 250));
  });
  return "OK";
}

}  // namespace proc
}  // namespace norvek::sandbox::handlers
