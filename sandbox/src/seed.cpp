/*
 * Fills an already created but empty database with a repeatable data set: a full demo shop as
 * company 1 and a tiny second company. seed_database drives everything, inserting parent rows such
 * as companies, warehouses, price lists and families before the rows that name their ids. Product
 * ids come from one running counter, so the order of the loops decides which product gets which
 * id, and later steps rely on particular ids. While products are inserted, their quantities are
 * gathered in stock lists; these are turned into stock, purchase and kardex rows at the end,
 * because seed_purchase reads each product's name back from the database. Prices and quantities
 * are computed from the ids, so they are the same on each run, while dates follow the current day
 * in Lima.
 */
#include "seed.hpp"

#include <SQLiteCpp/VariadicBind.h>

#include <cmath>
#include <cstdio>
#include <tuple>
#include <vector>

#include "password.hpp"
#include "store/customer_store.hpp"
#include "store/file_store.hpp"
#include "text.hpp"

namespace norvek::sandbox {
namespace {

// The demo shop's administrator: the stock check hands it out for stock notices, and the
// sandbox deployment settings (ADMIN_PHONE) repeat it as their fallback.
constexpr const char* kDemoAdminPhone = "51987654321";
// The demo shop's inventory password; the end-to-end tests type it.
constexpr const char* kDemoInventoryPassword = "inventario2026";

// One product family: seed_database combines each base with each size, so 12 bases and 2 sizes
// give 24 products. The pointers refer to string literals, which live as long as the program, so
// nothing here owns or frees text.
struct FamilySeed {
  const char* name;
  std::vector<const char*> bases;
  std::vector<const char*> sizes;
};

// Built on the first call and shared afterwards, so the returned reference stays valid for the
// whole run. Position matters: the first entry becomes family 1, the thirteenth family 13, and the
// order of bases and sizes fixes the product ids. New entries at the front or in the middle shift
// the ids behind them.
const std::vector<FamilySeed>& family_seeds() {
  static const std::vector<FamilySeed> seeds = {
      {"ABARROTES",
       {"ARROZ SUPERIOR", "ARROZ AÑEJO", "AZÚCAR RUBIA", "AZÚCAR BLANCA", "LENTEJAS",
        "FREJOL CANARIO", "GARBANZOS", "PALLARES", "QUINUA PERLADA", "HARINA PREPARADA",
        "SAL DE MESA", "MAÍZ POPCORN"},
       {"X KG", "X 5 KG"}},
      {"BEBIDAS",
       {"GASEOSA AMARILLA", "GASEOSA NEGRA", "AGUA SIN GAS", "AGUA CON GAS", "NÉCTAR DE PIÑA",
        "NÉCTAR DE DURAZNO", "CHICHA MORADA", "REFRESCO DE MARACUYÁ", "BEBIDA DE AVENA",
        "JUGO DE NARANJA", "TÉ HELADO LIMÓN", "ENERGIZANTE"},
       {"500 ML", "1.5 L"}},
      {"LÁCTEOS",
       {"LECHE EVAPORADA", "LECHE FRESCA", "LECHE DESLACTOSADA", "YOGURT DE FRESA",
        "YOGURT DE VAINILLA", "QUESO FRESCO", "QUESO MANTECOSO", "MANTEQUILLA", "MARGARINA",
        "CREMA DE LECHE", "LECHE CONDENSADA", "MANJAR BLANCO"},
       {"CHICO", "GRANDE"}},
      {"LIMPIEZA",
       {"DETERGENTE EN POLVO", "LEJÍA", "JABÓN DE LAVAR", "LAVAVAJILLA", "LIMPIATODO LAVANDA",
        "SUAVIZANTE", "ESPONJA MULTIUSO", "PAPEL TOALLA", "BOLSAS DE BASURA", "DESINFECTANTE",
        "CERA PARA PISOS", "QUITAMANCHAS"},
       {"CHICO", "FAMILIAR"}},
      {"CUIDADO PERSONAL",
       {"CHAMPÚ", "ACONDICIONADOR", "JABÓN DE TOCADOR", "PASTA DENTAL", "CEPILLO DENTAL",
        "DESODORANTE", "PAPEL HIGIÉNICO", "PAÑALES TALLA M", "PAÑALES TALLA G", "TOALLAS HÚMEDAS",
        "ALCOHOL EN GEL", "CREMA CORPORAL"},
       {"PERSONAL", "FAMILIAR"}},
      {"GOLOSINAS",
       {"CHOCOLATE CON LECHE", "GALLETAS DE VAINILLA", "GALLETAS DE SODA", "CARAMELOS DE LIMÓN",
        "CHICLES DE MENTA", "WAFER DE FRESA", "TURRÓN", "CHUPETÍN", "MASHMELLOWS", "ALFAJOR",
        "PAPAS FRITAS", "MANÍ SALADO"},
       {"UNIDAD", "DISPLAY"}},
      {"PANADERÍA",
       {"PAN FRANCÉS", "PAN CIABATTA", "PAN DE MOLDE", "PAN INTEGRAL", "KEKE DE NARANJA", "PANETÓN",
        "BIZCOCHO", "EMPANADA DE CARNE", "CACHITO", "TOSTADAS", "ROSCAS", "PIONONO"},
       {"UNIDAD", "BOLSA"}},
      {"CARNES Y EMBUTIDOS",
       {"POLLO ENTERO", "PECHUGA DE POLLO", "CARNE MOLIDA", "BISTEC DE RES", "CHULETA DE CERDO",
        "HOT DOG", "JAMONADA", "JAMÓN INGLÉS", "CHORIZO", "SALCHICHA HUACHANA", "TOCINO",
        "MORTADELA"},
       {"X KG", "X 250 G"}},
      {"FRUTAS Y VERDURAS",
       {"PAPA AMARILLA", "PAPA BLANCA", "CEBOLLA ROJA", "TOMATE", "LIMÓN", "ZANAHORIA", "PLÁTANO",
        "MANZANA", "PIÑA", "PALTA", "CAMOTE", "AJÍ AMARILLO"},
       {"X KG", "X 3 KG"}},
      {"CONSERVAS",
       {"ATÚN EN ACEITE", "ATÚN EN AGUA", "FILETE DE CABALLA", "SARDINAS EN SALSA",
        "DURAZNOS EN ALMÍBAR", "PIÑA EN RODAJAS", "MAÍZ DULCE", "ARVEJAS", "CHAMPIÑONES",
        "PALMITOS", "ACEITUNAS", "SALSA DE TOMATE"},
       {"LATA CHICA", "LATA GRANDE"}},
      {"CEREALES",
       {"AVENA EN HOJUELAS", "HOJUELAS DE MAÍZ", "GRANOLA", "KIWICHA POP", "CEREAL DE CHOCOLATE",
        "QUINUA POP", "MACA EN POLVO", "HARINA DE CEBADA", "SÉMOLA", "MACHICA", "SALVADO DE TRIGO",
        "CHÍA"},
       {"250 G", "900 G"}},
      {"MASCOTAS",
       {"COMIDA PARA PERRO ADULTO", "COMIDA PARA CACHORRO", "COMIDA PARA GATO", "ARENA PARA GATO",
        "GALLETAS PARA PERRO", "HUESO DE CUERO", "CHAMPÚ PARA MASCOTAS", "COLLAR", "PLATO DE ACERO",
        "PIPETA ANTIPULGAS", "SNACK DE POLLO", "ALPISTE"},
       {"CHICO", "GRANDE"}},
      {"LICORES",
       {"CERVEZA RUBIA", "CERVEZA NEGRA", "PISCO QUEBRANTA", "PISCO ACHOLADO", "VINO TINTO",
        "VINO BORGOÑA", "RON AÑEJO", "WHISKY", "VODKA", "SIDRA", "ANÍS", "ESPUMANTE"},
       {"BOTELLA", "CAJA X 6"}},
  };
  return seeds;
}

// Names are invented; the RUCs carry valid check digits (checked at seed time).
std::vector<Identity> identity_registry() {
  // The 30 first names match the 30 rounds of the loop below, so each is used once; the surname,
  // street and district lists are shorter and are indexed by remainder.
  static const char* const nombres[] = {
      "ROSA",   "CARLOS",  "MARÍA", "JOSÉ",  "ANA",     "LUIS",   "CARMEN",   "JORGE",
      "LUCÍA",  "MIGUEL",  "ELENA", "RAÚL",  "SOFÍA",   "VÍCTOR", "PATRICIA", "ÓSCAR",
      "GLORIA", "IVÁN",    "NOEMÍ", "ÁNGEL", "BEATRIZ", "CÉSAR",  "DIANA",    "EFRAÍN",
      "FÁTIMA", "GUSTAVO", "INÉS",  "JULIO", "KARINA",  "LEÓN"};
  static const char* const apellidos[] = {
      "QUISPE", "MAMANI", "FLORES",  "RODRÍGUEZ", "SÁNCHEZ", "GARCÍA",    "ROJAS", "HUAMÁN",
      "CHÁVEZ", "TORRES", "RAMÍREZ", "MUÑOZ",     "PEÑA",    "CASTAÑEDA", "NÚÑEZ", "YUPANQUI"};
  static const char* const calles[] = {"AV. AREQUIPA",       "JR. DE LA UNIÓN", "AV. BRASIL",
                                       "CALLE LAS BEGONIAS", "AV. PERÚ",        "JR. HUANCAVELICA",
                                       "AV. ANGAMOS",        "CALLE ESPAÑA"};
  static const char* const distritos[] = {"LIMA", "MIRAFLORES", "SAN MIGUEL", "COMAS",
                                          "ATE",  "SURQUILLO",  "BREÑA",      "LOS OLIVOS"};
  // Indexed directly by the loop counter of the company loop, without a remainder, so the list
  // must hold at least as many names as that loop has rounds (20).
  static const char* const empresas[] = {
      "DISTRIBUIDORA EL AÑIL",   "COMERCIAL SAN MARTÍN",      "INVERSIONES PEÑAROL",
      "MINIMARKET LA ESTRELLA",  "FERRETERÍA EL CÓNDOR",      "AGROINDUSTRIAS MUÑOZ",
      "TRANSPORTES LA CAÑADA",   "BODEGA DOÑA ROSA",          "PANIFICADORA SANTA ÚRSULA",
      "IMPORTADORA ANDINA",      "SERVICIOS GENERALES QUIPU", "LIBRERÍA EL BÚHO",
      "RESTAURANTE EL PATIO",    "FARMACIA SAN JOSÉ",         "TEXTIL LA ALPACA",
      "CONSTRUCTORA EL MIRADOR", "AVÍCOLA LOS ÁLAMOS",        "MULTISERVICIOS ÑAÑA",
      "PESQUERA EL DORADO",      "LICORERÍA LA BODEGUITA"};
  std::vector<Identity> out;
  for (int i = 0; i < 30; ++i) {
    char dni[16];
    // The step keeps the numbers distinct and eight digits long: they run from 40123456 to
    // 43160597.
    std::snprintf(dni, sizeof dni, "%08d", 40123456 + i * 104729);
    // The two surnames always differ: their indexes are i and 7i + 3 modulo 16, and the difference
    // 6i + 3 is odd, so it cannot be a multiple of 16. For i = 0 this gives QUISPE RODRÍGUEZ ROSA.
    std::string name =
        std::string(apellidos[i % 16]) + " " + apellidos[(i * 7 + 3) % 16] + " " + nombres[i % 30];
    std::string dom = std::string(calles[i % 8]) + " " + std::to_string(100 + i * 17) + ", " +
                      distritos[(i * 3) % 8];
    // The field order is numero, tipo, razon_social, domicilio, as seed_database reads them back.
    out.push_back({dni, "DNI", name, dom});
  }
  for (int i = 0; i < 20; ++i) {
    char base[16];
    // Gives the first ten digits of an eleven-digit RUC: "20" and an eight-digit number, from
    // 2010234567 for i = 0 to 2010302416 for i = 19. The last digit is found by trial below.
    std::snprintf(base, sizeof base, "20%08d", 10234567 + i * 3571);
    std::string ruc;
    // Tries the ten possible last digits and keeps the first that ruc_is_valid accepts, so the
    // check digit rule stays in that one function.
    for (char d = '0'; d <= '9'; ++d) {
      if (ruc_is_valid(std::string(base) + d)) {
        ruc = std::string(base) + d;
        break;
      }
    }
    if (ruc.empty()) continue;  // no digit fits this base: skip it
    std::string dom = std::string(calles[(i + 2) % 8]) + " " + std::to_string(200 + i * 31) + ", " +
                      distritos[(i + 5) % 8];
    out.push_back({ruc, "RUC", std::string(empresas[i]) + " S.A.C.", dom});
  }
  // A person with business (RUC 10 + DNI), as shops often sell to.
  out.push_back({"10401234560", "RUC", "QUISPE MAMANI ROSA", "AV. PERÚ 455, COMAS"});
  return out;
}

// Completes ten digits to a RUC by the same trial as identity_registry, but it must always return
// something: if no digit is accepted, a "0" is appended instead of the entry being skipped.
// Callers pass exactly ten digits.
std::string with_ruc_check_digit(const std::string& first10) {
  for (char d = '0'; d <= '9'; ++d) {
    if (ruc_is_valid(first10 + d)) return first10 + d;
  }
  return first10 + "0";
}

// For statements without values to bind. seed_database uses it for the sqlite_sequence row, a
// table SQLite creates itself once an AUTOINCREMENT table exists; with seq at 278000, the next
// automatic id in document is 278001.
void exec(SQLite::Database& db, const std::string& sql) { db.exec(sql); }

// Insert helpers over one borrowed connection, which must outlive the object. The price statement
// is prepared while a Seeder is being constructed, so the price table has to exist by then. It
// also depends on db_ being declared first, since members are initialised in declaration order.
class Seeder {
 public:
  Seeder(SQLite::Database& db) : db_(db) {}

  // Inserts one company. The admin phone, the emission limit of 4 and the support address are the
  // same for each company; the rules and opening hours may be null pointers, which are stored as
  // NULL, as the second company does.
  void company(std::int64_t id, const std::string& code, const std::string& token,
               const std::string& ckey, const std::string& cbd, const std::string& pass,
               const std::string& user, const std::string& host, const std::string& razon,
               const std::string& ruc, const std::string& direccion, const std::string& folder,
               const char* rule1, const char* rule2, const char* rule3, const char* open,
               const char* close) {
    SQLite::Statement q(db_,
                        "INSERT INTO company (id, directory_code, token, ckey, cbd, ccontrasenia, "
                        "cusercrea, clocalhost, razon_social, ruc, direccion, whatsapp_folder, "
                        "rule_codigo_barra, rule_stock_obligatorio, rule_notificaciones, "
                        "admin_phone, emission_concurrency_limit, hours_open, hours_close, "
                        "support_email) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)");
    // The running index must follow the column list of the INSERT exactly: twenty columns, twenty
    // binds. Moving a column means moving its bind too.
    int i = 1;
    q.bind(i++, id);
    q.bind(i++, code);
    q.bind(i++, token);
    q.bind(i++, ckey);
    q.bind(i++, cbd);
    q.bind(i++, pass);
    q.bind(i++, user);
    q.bind(i++, host);
    q.bind(i++, razon);
    q.bind(i++, ruc);
    q.bind(i++, direccion);
    q.bind(i++, folder);
    // Captures i by reference, so both branches advance the shared index by one. Calling bind with
    // only an index stores NULL, which keeps an unset rule distinct from an empty text.
    auto bind_nullable = [&](const char* v) {
      if (v) {
        q.bind(i++, v);
      } else {
        q.bind(i++);
      }
    };
    bind_nullable(rule1);
    bind_nullable(rule2);
    bind_nullable(rule3);
    q.bind(i++, kDemoAdminPhone);
    q.bind(i++, 4);
    bind_nullable(open);
    bind_nullable(close);
    q.bind(i++, "soporte@bodegademo.example");
    q.exec();
  }

  // The second argument of hash_password is built from the user id, so it differs between users
  // yet is the same on each seeding, which keeps the stored hashes repeatable.
  void user(std::int64_t id, std::int64_t company, const std::string& name,
            const std::string& pass) {
    SQLite::Statement q(db_,
                        "INSERT INTO app_user (id, company_id, nombre, password_hash) "
                        "VALUES (?,?,?,?)");
    SQLite::bind(q, id, company, name, hash_password(pass, "norvek-demo-" + std::to_string(id)));
    q.exec();
  }

  // Runs one INSERT with its values bound as text in order; placeholders count from 1, hence i +
  // 1. Numbers are passed as strings such as "188", and SQLite converts them where the column has
  // integer or numeric affinity. An empty string is stored as an empty text, not as NULL, so
  // columns that need NULL cannot go through here.
  void simple(const std::string& sql, const std::vector<std::string>& values) {
    SQLite::Statement q(db_, sql);
    for (std::size_t i = 0; i < values.size(); ++i) q.bind(static_cast<int>(i + 1), values[i]);
    q.exec();
  }

  // Inserts one product under an id chosen by the caller. The variadic bind fills the first five
  // placeholders; the other three are bound by number because the barcode may be NULL.
  std::int64_t product(std::int64_t id, std::int64_t company, std::int64_t family,
                       const std::string& name, const std::string& larga, bool barcode,
                       bool valida_stock, bool room) {
    SQLite::Statement q(db_,
                        "INSERT INTO product (id, company_id, family_id, descripcion, "
                        "descripcion_larga, barcode, valida_stock, is_room) "
                        "VALUES (?,?,?,?,?,?,?,?)");
    SQLite::bind(q, id, company, family, name, larga);
    if (barcode) {
      char first12[16];
      // The prefix 775 and the id padded to nine digits make the twelve digits handed to ean13: id
      // 101 becomes 775000000101. As the id is part of the code, products with different ids get
      // different barcodes. An id of more than nine digits would break the length of twelve.
      std::snprintf(first12, sizeof first12, "775%09lld", static_cast<long long>(id));
      q.bind(6, ean13(first12));
    } else {
      q.bind(6);
    }
    q.bind(7, valida_stock ? 1 : 0);
    q.bind(8, room ? 1 : 0);
    q.exec();
    return id;
  }

  // Rounds to two decimals here, so callers can pass raw products such as 15.2 * 6 * 0.92 =
  // 83.904, stored as 83.90. One prepared statement serves all prices, which matters with the tens
  // of thousands of rows of the large data set.
  void price(std::int64_t list, std::int64_t product, double precio) {
    price_stmt_.bind(1, list);
    price_stmt_.bind(2, product);
    price_stmt_.bind(3, round_to(precio, 2));
    price_stmt_.exec();
    // SQLite refuses new bindings on a statement that has run and not been reset, so without this
    // the next call would fail.
    price_stmt_.reset();
  }

 private:
  SQLite::Database& db_;
  SQLite::Statement price_stmt_{
      db_, "INSERT INTO price (price_list_id, product_id, precio) VALUES (?,?,?)"};
};

// Initial stock arrives through one purchase per warehouse, so that the kardex starts from a
// "COMPRA NACIONAL" movement like in a real shop.
void seed_purchase(SQLite::Database& db, std::int64_t purchase_id, std::int64_t company,
                   std::int64_t warehouse,
                   const std::vector<std::pair<std::int64_t, double>>& stock,
                   const std::string& fecha) {
  // The statements used per product are prepared once and reused in the loop, each with a reset
  // after use.
  SQLite::Statement names(db, "SELECT descripcion FROM product WHERE id = ?");
  SQLite::Statement line(db,
                         "INSERT INTO purchase_line (purchase_id, item, product_id, descripcion, "
                         "cantidad, precio_unit, total) VALUES (?,?,?,?,?,?,?)");
  SQLite::Statement st(db, "INSERT INTO stock (product_id, warehouse_id, stock_kg) VALUES (?,?,?)");
  SQLite::Statement kx(db,
                       "INSERT INTO kardex_movement (company_id, period_id, warehouse_id, proceso, "
                       "item, base_product_id, product_id, origin_product_id, cmovimiento, "
                       "ctipomovidesc, ccodtipomov, purchase_id, cnumfactura, factor, qty_origin, "
                       "qty_equiv, ingreso, salida, stock_anterior, stock_actual, fecha_hora, "
                       "cliente, direccion, total) VALUES (?,?,?,?,?,?,?,?,'COMPRA','COMPRA "
                       "NACIONAL','02',?,?,1,?,?,?,0,0,?,?,?,?,?)");
  // The invoice number derives from the purchase id: 5001 gives F001-6001.
  std::string cnum = "F001-" + std::to_string(1000 + purchase_id);
  SQLite::Statement p(db,
                      "INSERT INTO purchase (id, company_id, warehouse_id, supplier_name, "
                      "supplier_ruc, cnumfactura, fecha, total) VALUES (?,?,?,?,?,?,?,?)");
  // The purchase goes in before its lines so that they have a parent row to refer to. Its total is
  // not known yet, so 0 is written and replaced after the loop.
  SQLite::bind(p, purchase_id, company, warehouse, "DISTRIBUIDORA EL AÑIL S.A.C.",
               with_ruc_check_digit("2051234567"), cnum, fecha, 0.0);
  p.exec();
  double total = 0;
  int item = 0;
  // Each product may appear only once per call: the kardex row states a previous stock of 0 and a
  // resulting stock equal to the quantity, which is true only for the first movement of a product
  // in a warehouse.
  for (const auto& [product_id, qty] : stock) {
    names.bind(1, product_id);
    // The product must already be in the table; with no row, getColumn throws and the seeding
    // stops. The name is copied into a string before the reset, which ends access to the row.
    names.executeStep();
    std::string desc = names.getColumn(0).getString();
    names.reset();
    // An invented purchase cost between 1.00 and 9.00, taken from the id and unrelated to the
    // selling price. Product 101 has remainder 16, so it costs 9.00, and 53 units make a line of
    // 477.00.
    double unit = 1.0 + static_cast<double>(product_id % 17) * 0.5;
    double line_total = round_to(unit * qty, 2);
    total += line_total;
    ++item;
    SQLite::bind(line, purchase_id, item, product_id, desc, qty, unit, line_total);
    line.exec();
    line.reset();
    st.bind(1, product_id);
    st.bind(2, warehouse);
    st.bind(3, qty);
    st.exec();
    st.reset();
    // The binds follow the placeholders, not the column list: the movement texts, the factor 1 and
    // the two zeros are literals in the SQL. The product is bound three times, as base, product
    // and origin. The quantity is bound four times, as origin, equivalent, income and resulting
    // stock, which are equal because the factor is 1 and the stock before was 0.
    int k = 1;
    kx.bind(k++, company);
    kx.bind(k++, kPeriodId);
    kx.bind(k++, warehouse);
    kx.bind(k++, purchase_id);
    kx.bind(k++, item);
    kx.bind(k++, product_id);
    kx.bind(k++, product_id);
    kx.bind(k++, product_id);
    kx.bind(k++, purchase_id);
    kx.bind(k++, cnum);
    kx.bind(k++, qty);
    kx.bind(k++, qty);
    kx.bind(k++, qty);
    kx.bind(k++, qty);
    kx.bind(k++, fecha);
    kx.bind(k++, "DISTRIBUIDORA EL AÑIL S.A.C.");
    kx.bind(k++, "AV. ARGENTINA 1450, LIMA");
    kx.bind(k++, line_total);
    kx.exec();
    kx.reset();
  }
  // Replaces the provisional 0 with the sum of the rounded lines, so the header agrees with the
  // lines as stored.
  SQLite::Statement t(db, "UPDATE purchase SET total = ? WHERE id = ?");
  t.bind(1, round_to(total, 2));
  t.bind(2, purchase_id);
  t.exec();
}

}  // namespace

namespace {
// A one-page PDF whose only text is `line`.
std::string small_pdf(const std::string& line) {
  // The text goes unescaped into a PDF string, so it must not contain a backslash or an unbalanced
  // parenthesis. The Length entry below is computed from this stream and stays right when the text
  // changes. The text starts 72 points from the left and from the top of the 792-point page.
  const std::string stream = "BT /F1 14 Tf 72 720 Td (" + line + ") Tj ET";
  return "%PDF-1.4\n1 0 obj<</Type/Catalog/Pages 2 0 R>>endobj\n"
         "2 0 obj<</Type/Pages/Kids[3 0 R]/Count 1>>endobj\n"
         "3 0 obj<</Type/Page/Parent 2 0 R/MediaBox[0 0 612 792]/Contents 4 0 R"
         "/Resources<</Font<</F1 5 0 R>>>>>>endobj\n"
         "4 0 obj<</Length " +
         std::to_string(stream.size()) + ">>stream\n" + stream +
         "\nendstream endobj\n"
         "5 0 obj<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>endobj\n"
         "trailer<</Root 1 0 R>>\n%%EOF\n";
}

// The accountant's service with the descriptors of config/sandbox.json (ACCOUNTANT_SERVICE),
// an accountant and an administrator of the demo shop, and a report for two periods.
void seed_accountants(SQLite::Database& db, const std::string& at) {
  // The five texts must stay equal to those in the configuration named above; changing one side
  // alone breaks the match.
  SQLite::Statement service(db,
                            "INSERT INTO accountant_service (id, usuario, contrasenia, servidor, "
                            "baseddatos, bdkey) VALUES (1,?,?,?,?,?)");
  SQLite::bind(service, "ZGVtby1jb250YWRvci11c3I=", "ZGVtby1jb250YWRvci1wd2Q=",
               "ZGVtby1jb250YWRvci1zZXJ2aWRvci1zYW5kYm94LTAw",
               "ZGVtby1jb250YWRvci1iYXNlZGF0b3Mtc2FuZGJveC0w", "DEMOKEY01");
  service.exec();
  for (const auto& [id, user, pass, admin] :
       std::vector<std::tuple<int, std::string, std::string, int>>{
           {1, "contador1", "conta123", 0}, {2, "admincontador", "admin456", 1}}) {
    SQLite::Statement q(db,
                        "INSERT INTO accountant (id, company_id, cusuario, password_hash, "
                        "is_admin) VALUES (?,1,?,?,?)");
    // Here the second hash argument uses the login name instead of the id, so renaming an
    // accountant changes the stored hash as well.
    SQLite::bind(q, id, user, hash_password(pass, "norvek-contador-" + user), admin);
    q.exec();
  }
  for (const auto& [periodo, name] : std::vector<std::pair<std::string, std::string>>{
           {"JULIO 2026", "reporte-2026-07.pdf"}, {"AGOSTO 2026", "reporte-2026-08.pdf"}}) {
    // The file is stored first, then the report is registered under the same file name, which is
    // the link between the two calls.
    file_store::insert(db, {name, "application/pdf", small_pdf("BODEGA DEMO - " + periodo)}, at);
    file_store::put_report(db, 1, periodo, name, "admincontador");
  }
}
}  // namespace

// Expects the tables to exist without rows, as most ids are fixed. Only the kind "large" adds
// something, 20000 more products; any other value gives the basic data. No transaction is opened
// here, so if a step throws, earlier rows stay unless the caller has one open.
void seed_database(SQLite::Database& db, const std::string& kind) {
  Seeder s(db);
  const std::string year = lima_today().substr(0, 4);
  // The opening purchase is always on an earlier day than anything a test or a demo sells, so
  // the kardex has that day and today apart; the period reaches back to it on New Year's Day.
  const std::string seed_day = lima_date_days_ago(1);
  const std::string seed_date = seed_day + " 13:00:00";
  // The start year comes from yesterday and the end year from today. Seeded on 1 January 2027, the
  // purchase is dated 2026-12-31 and the period runs from 2026-01-01 to 2027-12-31; on other days
  // both years are the same.
  const std::string period_from = seed_day.substr(0, 4) + "-01-01";

  // Descriptors match config/sandbox.json (COMPANY_PROFILES.TKDEMO0001.datosPedido).
  s.company(1, "DEMO", "TKDEMO0001", "DEMO", "ZGVtby1iZC1kZXNjcmlwdG9yLXNhbmRib3gtMDAwMDAw",
            "ZGVtby1wYXNzd29yZC0wMDAw", "ZGVtby11c2VyLWRlc2NyaXB0b3Itc2FuZGJveC0wMDAw",
            "ZGVtby1zZXJ2ZXItZGVzY3JpcHRvci1zYW5kYm94LTAw", "BODEGA DEMO S.A.C.",
            with_ruc_check_digit("2060123456"), "AV. LOS PINOS 123, MIRAFLORES, LIMA", "demo",
            "opcionalNo", "opcionalSi", "opcionalSi", "00:00", "23:59");
  // A second, small company: its token must never reach the demo shop's data.
  s.company(2, "PRUEBA", "TKPRUEBA02", "PRUEBA", "cHJ1ZWJhLWJkLWRlc2NyaXB0b3Itc2FuZGJveC0wMDAw",
            "cHJ1ZWJhLXBhc3N3b3JkLTAw", "cHJ1ZWJhLXVzZXItZGVzY3JpcHRvci1zYW5kYm94LTAw",
            "cHJ1ZWJhLXNlcnZlci1kZXNjcmlwdG9yLXNhbmRib3gt", "MINIMARKET PRUEBA E.I.R.L.",
            with_ruc_check_digit("2060999888"), "JR. CUSCO 456, LIMA", "", nullptr, nullptr,
            nullptr, nullptr, nullptr);
  s.simple(
      "INSERT INTO global_setting (id, print_queue_token, stock_check_token, support_phone, "
      "default_admin_phone) VALUES (1, ?, ?, ?, ?)",
      {"20260001", "STKDEMO1", "51900000000", kDemoAdminPhone});

  s.user(1, 1, "ADMIN", "admin123");
  s.user(2, 1, "MARIA LOPEZ", "maria123");
  s.user(3, 1, "JUAN PÉREZ", "juan123");
  // The name ADMIN exists in both companies with different passwords, so a user name identifies
  // somebody only together with the company.
  s.user(10, 2, "ADMIN", "prueba123");
  // The inventory's administrative password of the demo shop (stored hashed like the users').
  s.simple("INSERT INTO inventory_access (company_id, password_hash) VALUES (1, ?)",
           {hash_password(kDemoInventoryPassword, "norvek-inventario-1")});

  const char* const kWarehouse = "INSERT INTO warehouse (id, company_id, nombre) VALUES (?,?,?)";
  s.simple(kWarehouse, {"1", "1", "ALMACÉN PRINCIPAL"});
  s.simple(kWarehouse, {"2", "1", "ALMACÉN SECUNDARIO"});
  s.simple(kWarehouse, {"3", "2", "ALMACÉN PRUEBA"});

  const char* const kRegister =
      "INSERT INTO cash_register (id, company_id, nombre, nro_caja, usuario_caja, nombre_caja) "
      "VALUES (?,?,?,?,?,?)";
  s.simple(kRegister, {"1", "1", "CAJA 01", "1", "CAJERO01", "CAJA PRINCIPAL"});
  s.simple(kRegister, {"2", "1", "CAJA 02", "2", "CAJERO02", "CAJA RÁPIDA"});
  s.simple(kRegister, {"3", "1", "CAJA 03", "3", "CAJERO03", "CAJA DELIVERY"});
  s.simple(kRegister, {"4", "2", "CAJA UNICA", "1", "CAJEROP1", "CAJA UNICA"});

  const char* const kPeriod =
      "INSERT INTO period (id, company_id, date_from, date_to) VALUES (?,?,?,?)";
  s.simple(kPeriod, {"188", "1", period_from, year + "-12-31"});
  s.simple(kPeriod, {"189", "2", period_from, year + "-12-31"});

  const char* const kList =
      "INSERT INTO price_list (id, company_id, nombre, sort) VALUES (?,?,?,?)";
  s.simple(kList, {"1", "1", "POR MENOR", "1"});
  s.simple(kList, {"2", "1", "POR EMPAQUE", "2"});
  s.simple(kList, {"3", "2", "POR MENOR", "1"});

  const char* const kPayment =
      "INSERT INTO payment_type (company_id, sort, nombre, col1, col2, col3) VALUES (?,?,?,?,?,?)";
  int sort = 0;
  for (const char* name : {"EFECTIVO", "YAPE", "PLIN", "TARJETA", "MIXTO"}) {
    ++sort;
    s.simple(kPayment, {"1", std::to_string(sort), name, "0.00", "", ""});
  }
  s.simple(kPayment, {"2", "1", "EFECTIVO", "0.00", "", ""});

  const char* const kCustomer =
      "INSERT INTO customer (id, company_id, tipo_doc, numero, razon_social, domicilio_fiscal, "
      "direccion, telefono) VALUES (?,?,?,?,?,?,?,?)";
  // In these rows tipo_doc is 01 with an eight-digit DNI and 06 with a RUC. Each company has its
  // own CLIENTES VARIOS row under the same number 88888888.
  s.simple(kCustomer,
           {"1", "1", "01", "41234567", "PEDRO RUIZ", "AV. SOL 1, LIMA", "AV. SOL 1", "987111222"});
  s.simple(kCustomer,
           {"2", "1", "06", with_ruc_check_digit("2055566677"), "ABARROTES LA ESQUINA S.A.C.",
            "JR. AYACUCHO 789, LIMA", "JR. AYACUCHO 789", ""});
  s.simple(kCustomer, {"3", "1", "01", "88888888", "CLIENTES VARIOS", "", "", ""});
  s.simple(kCustomer, {"4", "2", "01", "88888888", "CLIENTES VARIOS", "", "", ""});

  SQLite::Statement reg(db,
                        "INSERT INTO identity_registry (numero, tipo, razon_social, domicilio) "
                        "VALUES (?,?,?,?)");
  for (const auto& p : identity_registry()) {
    SQLite::bind(reg, p.numero, p.tipo, p.razon_social, p.domicilio);
    reg.exec();
    reg.reset();
  }

  // Families and products of the demo shop.
  std::vector<std::pair<std::int64_t, double>> stock1, stock2;
  // The running product id. The families take 101 to 412 (13 families of 24), the two
  // presentations 413 and 414, the rooms 415 and 416, and the delivery service 417.
  std::int64_t code = 101;
  std::int64_t family_id = 0;
  for (const auto& f : family_seeds()) {
    ++family_id;
    s.simple("INSERT INTO family (id, company_id, descripcion) VALUES (?, 1, ?)",
             {std::to_string(family_id), f.name});
    // Sizes are the outer loop, so a family first gets all bases in its first size: 101 is ARROZ
    // SUPERIOR X KG and 113 is ARROZ SUPERIOR X 5 KG. Swapping the loops would renumber the
    // products that later steps name by id.
    for (const char* size : f.sizes) {
      for (const char* base : f.bases) {
        std::int64_t id = code++;
        std::string name = std::string(base) + " " + size;
        s.product(id, 1, family_id, name, "PAQUETE X 6 " + name, true, true, false);
        // Spreads base prices from 1.50 to 21.40 in steps of 0.10. For id 101, 3737 % 200 is 137,
        // giving 15.20. Id 113 gives 19.60, and its size contains a 5, so it becomes 49.00.
        double precio = 1.5 + static_cast<double>((id * 37) % 200) / 10.0;
        if (std::string(size).find('5') != std::string::npos || std::string(size) == "GRANDE" ||
            std::string(size) == "FAMILIAR") {
          precio *= 2.5;
        }
        s.price(1, id, precio);
        // List 2 sells a pack of six at 8 percent off, matching the "PAQUETE X 6" in the long
        // description.
        s.price(2, id, precio * 6 * 0.92);
        // Quantities run from 20 to 99 in the main warehouse and from 5 to 34 in the second, so no
        // product starts empty; id 101 gets 53 and 22. They are only collected here and written by
        // seed_purchase.
        stock1.emplace_back(id, static_cast<double>(20 + (id * 13) % 80));
        stock2.emplace_back(id, static_cast<double>(5 + (id * 7) % 30));
      }
    }
  }
  // Presentations sold by the unit whose stock lives on a base product in kilograms.
  std::int64_t arroz = 101;
  // Both ids depend on the loops above: the first size of the first family takes 101 to 112, and
  // the first and third bases are rice and brown sugar by the kilogram. Reordering that family
  // would tie the presentations to the wrong base products.
  std::int64_t azucar = 103;
  // per_kg is how many units make one kilogram of the base: 4 bags of 250 g, 2 bags of 500 g. The
  // new product is not added to the stock lists, because its stock is that of the base; the
  // equivalence row links the two. Family 1 is ABARROTES.
  auto presentation = [&](std::int64_t base, const std::string& name, double per_kg,
                          double precio) {
    std::int64_t id = code++;
    s.product(id, 1, 1, name, name, true, true, false);
    s.price(1, id, precio);
    s.price(2, id, precio * 6 * 0.92);
    s.simple(
        "INSERT INTO equivalence (base_product_id, related_product_id, cantidad) "
        "VALUES (?,?,?)",
        {std::to_string(base), std::to_string(id), decimal(per_kg, 3)});
  };
  presentation(arroz, "ARROZ SUPERIOR BOLSA 250 G", 4, 1.20);
  presentation(azucar, "AZÚCAR RUBIA BOLSA 500 G", 2, 2.10);

  // The counter stands at 13 after the loop, so the services become family 14. Their products have
  // no barcode and no stock check, and they are left out of the stock lists, so they get no stock
  // or kardex rows.
  ++family_id;
  s.simple("INSERT INTO family (id, company_id, descripcion) VALUES (?, 1, 'SERVICIOS')",
           {std::to_string(family_id)});
  for (const char* room : {"HABITACIÓN 101 SIMPLE", "HABITACIÓN 102 DOBLE"}) {
    std::int64_t id = code++;
    s.product(id, 1, family_id, room, "HABITACIÓN POR NOCHE", false, false, true);
    s.price(1, id, 60);
    s.price(2, id, 55);
  }
  {
    std::int64_t id = code++;
    s.product(id, 1, family_id, "SERVICIO DE DELIVERY", "producto servicio", false, false, false);
    s.price(1, id, 5);
    s.price(2, id, 5);
  }

  // Codes with letters and with characters that mean something in an address, beside the
  // EAN-13 codes, so a scan's code must travel encoded to find its product.
  for (const auto& [alias, product_id] : std::vector<std::pair<std::string, std::int64_t>>{
           {"LECHE-ENT 1L", 110}, {"P&G#12+3", 120}, {"AB+CD 500", 130}, {"NV-0042X", 140}}) {
    s.simple("INSERT INTO product_code (company_id, code, product_id) VALUES (1, ?, ?)",
             {alias, std::to_string(product_id)});
  }

  // The second company's few products (codes unique across companies).
  s.simple("INSERT INTO family (id, company_id, descripcion) VALUES (90, 2, 'GENERAL')", {});
  // Ids 9001 to 9005 and family 90 lie clear of the demo shop's ranges, and prices go to list 3,
  // the only list of company 2.
  for (int i = 0; i < 5; ++i) {
    std::int64_t id = 9001 + i;
    s.product(id, 2, 90, "PRODUCTO PRUEBA " + std::to_string(i + 1), "", true, true, false);
    s.price(3, id, 3 + i);
  }

  if (kind == "large") {
    // Starts far above the other ids, so 100001 to 120000 cannot collide with 101 to 417 or 9001
    // to 9005.
    std::int64_t id = 100001;
    const auto& seeds = family_seeds();
    for (int n = 0; n < 20000; ++n, ++id) {
      // Each round moves to the next family, and the base advances once all 13 have had a turn: n
      // = 0 is ARROZ SUPERIOR LOTE 1, n = 13 is ARROZ AÑEJO LOTE 14. The lot number keeps names
      // unique when the bases repeat.
      const auto& f = seeds[n % seeds.size()];
      std::string name = std::string(f.bases[(n / seeds.size()) % f.bases.size()]) + " LOTE " +
                         std::to_string(n + 1);
      // Relies on the families having been numbered from 1 in the order of family_seeds.
      std::int64_t fam = static_cast<std::int64_t>(n % seeds.size()) + 1;
      s.product(id, 1, fam, name, "PAQUETE X 6 " + name, true, true, false);
      double precio = 1.0 + static_cast<double>((id * 31) % 400) / 10.0;
      s.price(1, id, precio);
      s.price(2, id, precio * 6 * 0.92);
      // These products are stocked in the main warehouse only, with 10 to 99 units; id 100001 gets
      // 21.
      stock1.emplace_back(id, static_cast<double>(10 + id % 90));
    }
  }

  // Runs after the last product insert, since seed_purchase looks the names up. Each call fills
  // one warehouse, and the company passed must be the one that owns it.
  seed_purchase(db, 5001, 1, 1, stock1, seed_date);
  seed_purchase(db, 5002, 1, 2, stock2, seed_date);
  std::vector<std::pair<std::int64_t, double>> stock3;
  for (int i = 0; i < 5; ++i) stock3.emplace_back(9001 + i, 50);
  seed_purchase(db, 5003, 2, 3, stock3, seed_date);

  seed_accountants(db, seed_date);
  // IMAGE_HOST_KEY of config/sandbox.json.
  s.simple("INSERT INTO image_host (id, api_key) VALUES (1, ?)",
           {"00000000000000000000000000000000"});

  // Document codes continue an existing numbering, as in a shop that has sold before.
  exec(db, "INSERT INTO sqlite_sequence (name, seq) VALUES ('document', 278000)");
}

}  // namespace norvek::sandbox
