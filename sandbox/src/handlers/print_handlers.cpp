// The named-printer queue (jobs stored for the print station) and the print relay ping.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "store/document_store.hpp"
#include "store/log_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {

namespace proc {
std::string imprimir(App& app, const Company* c, const std::string& procedure, const std::string& p,
                     const std::string& tokenForm) {
  auto obj = parsePipeObject(p);
  if (!obj || !obj->count("CACCION")) throw Rechazo("El texto de impresión no es válido.");
  PrintJob job;
  job.caccion = trim(obj->at("CACCION"));
  job.printerName = obj->count("CNOMBRETICKETERA") ? trim(obj->at("CNOMBRETICKETERA")) : "";
  job.procedure = procedure;
  job.tokenForm = tokenForm;
  job.rawText = p;
  if (c) job.companyId = c->id;
  if (iequals(job.caccion, "cierrecaja")) {
    job.kind = "cierrecaja";
    job.ctexto = obj->count("CTEXTO") ? obj->at("CTEXTO") : "";
    if (job.printerName.empty()) throw Rechazo("Falta el nombre de la ticketera.");
  } else if (iequals(job.caccion, "mandarimprimir")) {
    auto code = obj->count("NCODFACTURA") ? parseInteger(obj->at("NCODFACTURA")) : std::nullopt;
    if (!code || *code <= 0) throw Rechazo("El comprobante a imprimir no es válido.");
    job.documentId = *code;
    job.kind = iequals(procedure, "spvnt_imprimircsvweb2")   ? "reprint"
               : iequals(procedure, "spVNT_imprimirweb2026") ? "main2026"
                                                             : "mandarimprimir";
    if (job.kind != "main2026" && job.printerName.empty()) {
      throw Rechazo("Falta el nombre de la ticketera.");
    }
  } else {
    throw Rechazo("Acción de impresión no reconocida.");
  }
  return app.db().with([&](SQLite::Database& db) {
    if (job.documentId) {
      auto d = document_store::byId(db, *job.documentId);
      if (!d || (c && d->companyId != c->id)) {
        throw Rechazo("El comprobante " + std::to_string(*job.documentId) + " no existe.");
      }
      if (!job.companyId) job.companyId = d->companyId;
    }
    return std::to_string(log_store::insertPrintJob(db, job));
  });
}
}  // namespace proc

Response imprimirTicket(App& app, const Request& req) {
  json body = parseBody(req);
  std::string printer = trim(textField(body, "ticketera", false));
  app.db().with([&](SQLite::Database& db) { log_store::insertRelayPing(db, printer); });
  return jsonResponse({{"ok", true}});
}

}  // namespace norvek::sandbox::handlers
