// The accountant's services over real HTTP: sign-in, report update, file upload and download.
#include <gtest/gtest.h>

#include <fstream>

#include "sandbox_client.hpp"

using nlohmann::json;
using sandbox_test::HttpRequest;
using sandbox_test::HttpResult;
using sandbox_test::RunningSandbox;

namespace {

// The descriptors the shell is built with: the sandbox must accept exactly these.
json settings_descriptor() {
  // A missing file or member throws here. As the fixture calls this while it is being built, every
  // test in it would then fail.
  std::ifstream in(std::string(NORVEK_SOURCE_DIR) + "/config/sandbox.json");
  return json::parse(in).at("ACCOUNTANT_SERVICE");
}

// Kept without the two dashes that introduce each delimiter in a body; form() adds them, and the
// header names the boundary as it is here.
const std::string kBoundary = "----NorvekFormBoundary7MA4YWxk";

// Builds a body with a single part. The closing delimiter is the one with two more dashes after
// it. Field and filename go in unescaped, so a quote in either would break the header.
std::string form(const std::string& field, const std::string& filename, const std::string& bytes) {
  return "--" + kBoundary +
         "\r\n"
         "Content-Disposition: form-data; name=\"" +
         field + "\"; filename=\"" + filename +
         "\"\r\n"
         "Content-Type: application/octet-stream\r\n\r\n" +
         bytes + "\r\n--" + kBoundary + "--\r\n";
}

// Google Test builds a new fixture for each test, so each has its own server and database, and
// uploads or changed periods do not reach the next test.
class SandboxAccountantTest : public ::testing::Test {
 protected:
  RunningSandbox s;
  json descriptor = settings_descriptor();

  std::string host() const { return "http://127.0.0.1:" + std::to_string(s.port()); }

  // The executor's Rpta, read as JSON.
  json contador(const json& parametros, json members = nullptr) const {
    // The parameters travel as JSON text inside the JSON body, and Rpta comes back the same way,
    // hence the dump here and the second parse below.
    json body = {{"procedure", "splogincontador"}, {"parametros", parametros.dump()}};
    // The order matters: `members` is merged after the descriptor, so a test can overwrite one of
    // its members, even with null.
    body.update(descriptor);
    if (members.is_object()) body.update(members);
    json envelope = s.call("/factoring/Ejecutar", body);
    // A refusal by the procedure also arrives with Exito true; it shows as an ErrorMessage inside
    // Rpta.
    EXPECT_TRUE(envelope["Exito"].get<bool>()) << envelope;
    return json::parse(envelope["Rpta"].get<std::string>());
  }
  json login(const std::string& user, const std::string& pass, json members = nullptr) const {
    return contador({{"caccion", "login"}, {"cusuario", user}, {"ccontrasenia", pass}}, members);
  }
  json update(const std::string& user, const std::string& curl, const std::string& periodo) const {
    return contador({{"caccion", "actualizarreporte"},
                     {"cusuario", user},
                     {"curl", curl},
                     {"cperiodo", periodo}});
  }
  // The field name is a parameter so that a test can send a form without the "file" part the
  // service looks for.
  HttpResult upload(const std::string& filename, const std::string& bytes,
                    const std::string& field = "file") const {
    return sandbox_test::send(
        s.port(), HttpRequest{"POST",
                              "/chatrelay/subirarchivo",
                              form(field, filename, bytes),
                              {{"Content-Type", "multipart/form-data; boundary=" + kBoundary}}});
  }
  HttpResult get(const std::string& target) const {
    return sandbox_test::send(s.port(), HttpRequest{"GET", target, "", {}});
  }
  // The path of an address this sandbox handed out.
  std::string path_of(const std::string& url) const {
    // The address must start with this server's own host and random port, which shows that it was
    // built for this instance.
    EXPECT_EQ(url.substr(0, host().size()), host());
    return url.substr(host().size());
  }
  std::vector<std::string> periods(const json& data) const {
    std::vector<std::string> out;
    for (const auto& r : data["reportes"]) out.push_back(r["periodo"]);
    return out;
  }
};

TEST_F(SandboxAccountantTest, SignInAnswersTheReportsWhoseFilesItServes) {
  json data = login("contador1", "conta123");
  // The whole object is compared, so an extra member would fail the test too.
  EXPECT_EQ(data["usuario"], json::parse(R"({"cusuario":"contador1","esadmin":false})"));
  EXPECT_EQ(periods(data), (std::vector<std::string>{"JULIO 2026", "AGOSTO 2026"}));
  // The password must not be echoed anywhere in the answer, whatever the member.
  EXPECT_EQ(data.dump().find("conta123"), std::string::npos);
  EXPECT_TRUE(login("admincontador", "admin456")["usuario"]["esadmin"].get<bool>());

  for (const auto& r : data["reportes"]) {
    HttpResult file = get(path_of(r["url_reporte"]));
    EXPECT_EQ(file.status, 200);
    EXPECT_EQ(file.content_type, "application/pdf");
    EXPECT_EQ(file.body.substr(0, 5), "%PDF-");
    // The period's name is searched for in the raw bytes of the PDF, which ties each file to its
    // own report.
    EXPECT_NE(file.body.find(r["periodo"].get<std::string>()), std::string::npos);
  }

  // Every refusal is an ErrorMessage; a wrong password and an unknown user read the same.
  const std::string wrong = login("contador1", "conta124")["ErrorMessage"];
  // The same text for both cases keeps the answer from revealing which user names exist.
  EXPECT_EQ(login("nadie", "conta123")["ErrorMessage"], wrong);
  // User names are matched with their letter case.
  EXPECT_TRUE(login("CONTADOR1", "conta123").contains("ErrorMessage"));
  // The user and password are right in each of these calls, so only the spoilt descriptor member
  // can cause the refusal. Each is tried with a wrong value and with null.
  for (const char* member : {"usuario", "contrasenia", "servidor", "baseddatos", "bdkey"}) {
    SCOPED_TRACE(member);
    EXPECT_TRUE(login("contador1", "conta123", {{member, "otro"}}).contains("ErrorMessage"));
    EXPECT_TRUE(login("contador1", "conta123", {{member, nullptr}}).contains("ErrorMessage"));
  }
  // The user exists, so it is the unknown action that is refused.
  EXPECT_TRUE(
      contador({{"caccion", "borrar"}, {"cusuario", "contador1"}}).contains("ErrorMessage"));
}

TEST_F(SandboxAccountantTest, AnAdministratorUploadsAFileAndPointsAPeriodAtIt) {
  // Bytes a careless reader would cut: a NUL, a line that looks like the boundary, a CR LF.
  const std::string bytes = std::string("%PDF-1.4\0\r\n--", 14) + kBoundary + "x\r\nfin";
  // The filename tries to climb out of the folder, carries markup and a space, and has its
  // extension in capitals.
  HttpResult up = upload("../../etc/<b>cierre</b> agosto.PDF", bytes);
  ASSERT_EQ(up.status, 200) << up.body;
  json envelope = json::parse(up.body);
  EXPECT_TRUE(envelope["Exito"].get<bool>());
  EXPECT_EQ(envelope["MensajeError"], "");
  const std::string name = envelope["Rpta"];
  // The stored name goes into an address unescaped, so it may hold only these characters: no
  // slash, space or angle bracket.
  EXPECT_EQ(
      name.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-"),
      std::string::npos)
      << name;
  EXPECT_EQ(name.substr(name.size() - 4), ".pdf");
  // The same bytes sent again get another name, so one upload does not replace another.
  EXPECT_NE(json::parse(upload("a.pdf", bytes).body)["Rpta"], name);
  HttpResult back = get("/files/" + name);
  EXPECT_EQ(back.status, 200);
  EXPECT_EQ(back.body, bytes);

  const std::string curl = host() + "/files/" + name;
  // A plain accountant may not; nothing changes.
  EXPECT_TRUE(update("contador1", curl, "SETIEMBRE 2026").contains("ErrorMessage"));
  // Still the two periods the database starts with.
  EXPECT_EQ(periods(login("contador1", "conta123")).size(), 2u);
  // Only files this service stored, under its own address.
  for (const std::string& other : {"http://example.com/files/" + name, host() + "/files/nada.pdf",
                                   host() + "/files/..%2F" + name, host() + "/otro/" + name}) {
    // The administrator may update, so each refusal comes from the address: another host, a file
    // that was not stored, an encoded "../" before a real name, and a path other than /files/.
    EXPECT_TRUE(update("admincontador", other, "SETIEMBRE 2026").contains("ErrorMessage")) << other;
  }
  EXPECT_TRUE(update("admincontador", curl, "").contains("ErrorMessage"));

  json data = update("admincontador", curl, "SETIEMBRE 2026");
  // Stops the test here, since the checks below read into the list of reports.
  ASSERT_FALSE(data.contains("ErrorMessage")) << data;
  EXPECT_EQ(data["usuario"]["cusuario"], "admincontador");
  EXPECT_EQ(periods(data),
            (std::vector<std::string>{"JULIO 2026", "AGOSTO 2026", "SETIEMBRE 2026"}));
  EXPECT_EQ(data["reportes"][2]["url_reporte"], curl);

  // A period given again points at the new file and keeps its place.
  const std::string second = json::parse(upload("julio.xlsx", "PK\x03\x04").body)["Rpta"];
  data = update("admincontador", host() + "/files/" + second, "JULIO 2026");
  // Still three periods in the same order, and the accountant sees the same list as the
  // administrator: the reports are shared, not kept per user.
  EXPECT_EQ(periods(data), periods(login("contador1", "conta123")));
  EXPECT_EQ(data["reportes"][0]["url_reporte"], host() + "/files/" + second);
  HttpResult sheet = get("/files/" + second);
  EXPECT_EQ(sheet.body, "PK\x03\x04");
  EXPECT_EQ(sheet.content_disposition.substr(0, 10), "attachment");
}

TEST_F(SandboxAccountantTest, UploadsAndDownloadsRefuseWhatIsNotAPlainStoredFile) {
  // A page uploaded here would run on the sandbox's origin if it were served as a page.
  const std::string page = json::parse(upload("x.html", "<script>alert(1)</script>").body)["Rpta"];
  // The .html extension is not kept; the file is stored under a neutral one.
  EXPECT_EQ(page.substr(page.size() - 4), ".bin");
  HttpResult served = get("/files/" + page);
  EXPECT_EQ(served.content_type, "application/octet-stream");
  // Without this header a browser might guess from the content that the file is a page.
  EXPECT_EQ(served.content_type_options, "nosniff");
  EXPECT_EQ(served.content_disposition.substr(0, 10), "attachment");

  struct Case {
    std::string method, target;
    int status;
  };
  // A prefix before /files/ and an escaped hyphen still reach the stored file. A well-formed name
  // that does not exist gives 404, while a name with a separator, a leading dot, a NUL or a broken
  // escape gives 400. A known path with the wrong method gives 405.
  const std::vector<Case> downloads = {
      {"GET", "/files/reporte-2026-07.pdf", 200},
      {"GET", "/respaldo/files/reporte-2026-07.pdf", 200},
      {"GET", "/files/reporte%2D2026%2D07.pdf", 200},
      {"GET", "/files/nada.pdf", 404},
      {"GET", "/files/..%2Freporte-2026-07.pdf", 400},
      {"GET", "/files/%2e%2e%2fschema.sql", 400},
      {"GET", "/files/../files/reporte-2026-07.pdf", 400},
      {"GET", "/files/..%5Creporte-2026-07.pdf", 400},
      {"GET", "/files/.reporte", 400},
      {"GET", "/files/reporte%00.pdf", 400},
      {"GET", "/files/reporte%zz.pdf", 400},
      {"POST", "/files/reporte-2026-07.pdf", 405},
      {"DELETE", "/files/reporte-2026-07.pdf", 405},
      {"GET", "/chatrelay/subirarchivo", 405},
  };
  for (const auto& c : downloads) {
    // The target is sent exactly as written, so the ".." and the escapes reach the server without
    // being tidied by the client.
    EXPECT_EQ(sandbox_test::send(s.port(), HttpRequest{c.method, c.target, "", {}}).status,
              c.status)
        << c.method << " " << c.target;
  }

  EXPECT_EQ(upload("a.pdf", "x", "archivo").status, 400);  // no "file" field
  // A file part with no bytes is refused as well.
  EXPECT_EQ(upload("a.pdf", "").status, 400);
  EXPECT_EQ(s.post("/chatrelay/subirarchivo", "{\"file\":\"x\"}").status, 400);
  // The body opens a part but has neither headers nor a closing delimiter.
  EXPECT_EQ(
      sandbox_test::send(
          s.port(), HttpRequest{"POST",
                                "/chatrelay/subirarchivo",
                                "--" + kBoundary + "\r\nsin fin",
                                {{"Content-Type", "multipart/form-data; boundary=" + kBoundary}}})
          .status,
      400);
}

}  // namespace
