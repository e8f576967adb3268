// The named-printer queue (jobs stored for the print station) and the print relay ping.
#include "handlers/common.hpp"
#include "handlers/handlers.hpp"
#include "store/document_store.hpp"
#include "store/log_store.hpp"
#include "text.hpp"

namespace norvek::sandbox::handlers {

namespace proc {
// Turns a pipe-coded print text into a stored PrintJob, and records relay pings that carry just a
// printer name. print_job settles the action and its required fields first; then, in one database
// call, it looks up the document if there is one and inserts the job, returning the insert's
// result as text. A failed check throws Refusal before anything is inserted. imprimir_ticket
// stands apart: it writes a ping and creates no job.
std::string print_job(App& app, const Company* c, const std::string& procedure,
                      const std::string& p, const std::string& token_form) {
  auto obj = parse_pipe_object(p);
  if (!obj || !obj->count("CACCION")) throw Refusal("El texto de impresión no es válido.");
  PrintJob job;
  job.caccion = trim(obj->at("CACCION"));
  job.printer_name = obj->count("CNOMBRETICKETERA") ? trim(obj->at("CNOMBRETICKETERA")) : "";
  job.procedure = procedure;
  job.token_form = token_form;
  job.raw_text = p;
  if (c) job.company_id = c->id;
  if (iequals(job.caccion, "cierrecaja")) {
    job.kind = "cierrecaja";
    job.ctexto = obj->count("CTEXTO") ? obj->at("CTEXTO") : "";
    if (job.printer_name.empty()) throw Refusal("Falta el nombre de la ticketera.");
  } else if (iequals(job.caccion, "mandarimprimir")) {
    auto code = obj->count("NCODFACTURA") ? parse_integer(obj->at("NCODFACTURA")) : std::nullopt;
    if (!code || *code <= 0) throw Refusal("El comprobante a imprimir no es válido.");
    job.document_id = *code;
    // Procedure names are compared without regard to case, and one that matches neither keeps the
    // action's own name as kind. Of the three kinds, main2026 alone may come without a printer
    // name.
    job.kind = iequals(procedure, "spvnt_imprimircsvweb2")   ? "reprint"
               : iequals(procedure, "spVNT_imprimirweb2026") ? "main2026"
                                                             : "mandarimprimir";
    if (job.kind != "main2026" && job.printer_name.empty()) {
      throw Refusal("Falta el nombre de la ticketera.");
    }
  } else {
    throw Refusal("Acción de impresión no reconocida.");
  }
  return app.db().with([&](SQLite::Database& db) {
    if (job.document_id) {
      auto d = document_store::by_id(db, *job.document_id);
      // A document of another company gets the same refusal as a missing one, so the caller cannot
      // tell the two apart. With c null the ownership test is skipped and the job takes the
      // document's company below.
      if (!d || (c && d->company_id != c->id)) {
        throw Refusal("El comprobante " + std::to_string(*job.document_id) + " no existe.");
      }
      if (!job.company_id) job.company_id = d->company_id;
    }
    return std::to_string(log_store::insert_print_job(db, job));
  });
}
}  // namespace proc

Response imprimir_ticket(App& app, const Request& req) {
  json body = parse_body(req);
  std::string printer = trim(text_field(body, "ticketera", false));
  app.db().with([&](SQLite::Database& db) { log_store::insert_relay_ping(db, printer); });
  return json_response({{"ok", true}});
}

}  // namespace norvek::sandbox::handlers
