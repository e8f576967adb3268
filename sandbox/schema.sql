-- Database of the local vendor services. Money is tax-included soles, stock is kilograms,
-- times are UTC text "YYYY-MM-DD HH:MM:SS" (shown in America/Lima).
PRAGMA foreign_keys = ON;

CREATE TABLE company (
  id INTEGER PRIMARY KEY,
  directory_code TEXT NOT NULL UNIQUE,
  token TEXT NOT NULL UNIQUE,
  ckey TEXT NOT NULL UNIQUE,
  cbd TEXT NOT NULL,
  ccontrasenia TEXT NOT NULL,
  cusercrea TEXT NOT NULL,
  clocalhost TEXT NOT NULL,
  razon_social TEXT NOT NULL,
  ruc TEXT NOT NULL,
  direccion TEXT NOT NULL DEFAULT '',
  whatsapp_folder TEXT NOT NULL DEFAULT '',
  receipt_service_url TEXT NOT NULL DEFAULT '',
  rule_codigo_barra TEXT,
  rule_stock_obligatorio TEXT,
  rule_notificaciones TEXT,
  admin_phone TEXT NOT NULL DEFAULT '',
  emission_concurrency_limit INTEGER NOT NULL DEFAULT 4,
  hours_open TEXT,   -- "HH:MM" Lima time; NULL = always open
  hours_close TEXT,
  support_email TEXT NOT NULL DEFAULT ''
);

CREATE TABLE global_setting (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  print_queue_token TEXT NOT NULL,
  stock_check_token TEXT NOT NULL,
  support_phone TEXT NOT NULL,
  default_admin_phone TEXT NOT NULL
);

CREATE TABLE app_user (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  nombre TEXT NOT NULL,
  password_hash TEXT NOT NULL,
  activo INTEGER NOT NULL DEFAULT 1,
  UNIQUE (company_id, nombre)
);

CREATE TABLE warehouse (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  nombre TEXT NOT NULL
);

CREATE TABLE cash_register (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  nombre TEXT NOT NULL,
  nro_caja TEXT NOT NULL,
  usuario_caja TEXT NOT NULL,
  nombre_caja TEXT NOT NULL
);

CREATE TABLE period (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  date_from TEXT NOT NULL,
  date_to TEXT NOT NULL
);

CREATE TABLE family (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  descripcion TEXT NOT NULL
);

CREATE TABLE product (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  family_id INTEGER NOT NULL REFERENCES family(id),
  descripcion TEXT NOT NULL,
  descripcion_larga TEXT NOT NULL DEFAULT '',
  barcode TEXT,
  imagen TEXT NOT NULL DEFAULT '',
  valida_stock INTEGER NOT NULL DEFAULT 1,
  is_room INTEGER NOT NULL DEFAULT 0,
  room_occupied INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX product_company_family ON product(company_id, family_id);
CREATE UNIQUE INDEX product_barcode ON product(company_id, barcode) WHERE barcode IS NOT NULL;
-- Further codes a product is sold under (a shop's own labels, supplier codes with letters).
CREATE TABLE product_code (
  company_id INTEGER NOT NULL REFERENCES company(id),
  code TEXT NOT NULL,
  product_id INTEGER NOT NULL REFERENCES product(id),
  PRIMARY KEY (company_id, code)
);

CREATE TABLE price_list (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  nombre TEXT NOT NULL,
  sort INTEGER NOT NULL
);

CREATE TABLE price (
  price_list_id INTEGER NOT NULL REFERENCES price_list(id),
  product_id INTEGER NOT NULL REFERENCES product(id),
  precio REAL NOT NULL,
  PRIMARY KEY (price_list_id, product_id)
);

-- cantidad = units of the related product per one unit (kg) of the base product.
CREATE TABLE equivalence (
  base_product_id INTEGER NOT NULL REFERENCES product(id),
  related_product_id INTEGER NOT NULL REFERENCES product(id),
  cantidad REAL NOT NULL CHECK (cantidad > 0),
  PRIMARY KEY (related_product_id)
);

CREATE TABLE stock (
  product_id INTEGER NOT NULL REFERENCES product(id),
  warehouse_id INTEGER NOT NULL REFERENCES warehouse(id),
  stock_kg REAL NOT NULL DEFAULT 0,
  PRIMARY KEY (product_id, warehouse_id)
);

CREATE TABLE purchase (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  warehouse_id INTEGER NOT NULL REFERENCES warehouse(id),
  supplier_name TEXT NOT NULL,
  supplier_ruc TEXT NOT NULL,
  cnumfactura TEXT NOT NULL,
  fecha TEXT NOT NULL,
  total REAL NOT NULL
);

CREATE TABLE purchase_line (
  purchase_id INTEGER NOT NULL REFERENCES purchase(id),
  item INTEGER NOT NULL,
  product_id INTEGER NOT NULL REFERENCES product(id),
  descripcion TEXT NOT NULL,
  cantidad REAL NOT NULL,
  precio_unit REAL NOT NULL,
  total REAL NOT NULL,
  PRIMARY KEY (purchase_id, item)
);

CREATE TABLE customer (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  tipo_doc TEXT NOT NULL,
  numero TEXT NOT NULL,
  razon_social TEXT NOT NULL,
  domicilio_fiscal TEXT NOT NULL DEFAULT '',
  direccion TEXT NOT NULL DEFAULT '',
  telefono TEXT NOT NULL DEFAULT '',
  UNIQUE (company_id, numero)
);

CREATE TABLE identity_registry (
  numero TEXT PRIMARY KEY,
  tipo TEXT NOT NULL,          -- DNI or RUC
  razon_social TEXT NOT NULL,
  domicilio TEXT NOT NULL DEFAULT ''
);

CREATE TABLE payment_type (
  company_id INTEGER NOT NULL REFERENCES company(id),
  sort INTEGER NOT NULL,
  nombre TEXT NOT NULL,
  col1 TEXT NOT NULL DEFAULT '',
  col2 TEXT NOT NULL DEFAULT '',
  col3 TEXT NOT NULL DEFAULT '',
  PRIMARY KEY (company_id, sort)
);

CREATE TABLE series_counter (
  company_id INTEGER NOT NULL REFERENCES company(id),
  series TEXT NOT NULL,
  last_number INTEGER NOT NULL,
  PRIMARY KEY (company_id, series)
);

-- One global sequence of document codes (NCODFACTURA), shared by sales and pre-sales.
CREATE TABLE document (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  company_id INTEGER NOT NULL REFERENCES company(id),
  origin TEXT NOT NULL,            -- V3 (emission) or PREVENTA (Emitir)
  kind TEXT NOT NULL,              -- CCODDOCUMENTOIMP
  doc_type TEXT NOT NULL,          -- 01 factura, 03 boleta, 12 ticket
  series TEXT NOT NULL DEFAULT '',
  number INTEGER NOT NULL DEFAULT 0,
  cnumfactura TEXT NOT NULL DEFAULT '',
  estado TEXT NOT NULL,
  annulled INTEGER NOT NULL DEFAULT 0,
  annulled_by TEXT,
  annulled_at TEXT,
  fecha TEXT NOT NULL,
  customer_id INTEGER NOT NULL,
  customer_name TEXT NOT NULL,
  customer_doc_type TEXT NOT NULL,
  customer_doc_number TEXT NOT NULL,
  customer_address TEXT NOT NULL DEFAULT '',
  customer_phone TEXT NOT NULL DEFAULT '',
  seller_id INTEGER,
  seller_name TEXT NOT NULL DEFAULT '',
  warehouse_id INTEGER,
  cash_register_id INTEGER,
  nro_caja TEXT NOT NULL DEFAULT '',
  total_cantidad REAL NOT NULL,
  total_bruto REAL NOT NULL,
  igv REAL NOT NULL,
  total REAL NOT NULL,
  total_texto TEXT NOT NULL DEFAULT '',
  pagado REAL NOT NULL,
  pendiente REAL NOT NULL,
  vuelto REAL NOT NULL DEFAULT 0,
  payment_type_text TEXT NOT NULL DEFAULT '',
  payment_desc TEXT NOT NULL DEFAULT '',
  clocalhost TEXT NOT NULL DEFAULT '',
  device TEXT NOT NULL DEFAULT '',
  request_json TEXT NOT NULL,
  booked_on_register INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX document_company_fecha ON document(company_id, fecha);
CREATE UNIQUE INDEX document_series_number ON document(company_id, series, number) WHERE series <> '';

CREATE TABLE document_line (
  document_id INTEGER NOT NULL REFERENCES document(id),
  item INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  descripcion TEXT NOT NULL,
  cantidad REAL NOT NULL,
  precio_unit REAL NOT NULL,
  total REAL NOT NULL,
  valuni REAL NOT NULL,
  valbruto REAL NOT NULL,
  igv REAL NOT NULL,
  PRIMARY KEY (document_id, item)
);

CREATE TABLE payment (
  document_id INTEGER PRIMARY KEY REFERENCES document(id),
  npagototal REAL NOT NULL,
  nmontoventa REAL NOT NULL,
  nvuelto REAL NOT NULL,
  ncaja TEXT NOT NULL,
  tipo_text TEXT NOT NULL
);

-- The payment description split into its parts ("YAPE:20.00|EFECTIVO:15.50").
CREATE TABLE payment_part (
  document_id INTEGER NOT NULL REFERENCES document(id),
  tipo TEXT NOT NULL,
  monto REAL NOT NULL
);

CREATE TABLE kardex_movement (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  company_id INTEGER NOT NULL,
  period_id INTEGER NOT NULL,
  warehouse_id INTEGER NOT NULL,
  proceso INTEGER NOT NULL,
  item INTEGER NOT NULL,
  base_product_id INTEGER NOT NULL,
  product_id INTEGER NOT NULL,
  origin_product_id INTEGER NOT NULL,
  cmovimiento TEXT NOT NULL,
  ctipomovidesc TEXT NOT NULL,
  ccodtipomov TEXT NOT NULL,
  document_id INTEGER,
  purchase_id INTEGER,
  cnumfactura TEXT NOT NULL DEFAULT '',
  cestado TEXT NOT NULL DEFAULT 'A',
  anulado INTEGER NOT NULL DEFAULT 0,
  es_equivalencia INTEGER NOT NULL DEFAULT 0,
  factor REAL NOT NULL DEFAULT 1,
  qty_origin REAL NOT NULL,
  qty_equiv REAL NOT NULL,
  ingreso REAL NOT NULL DEFAULT 0,
  salida REAL NOT NULL DEFAULT 0,
  stock_anterior REAL NOT NULL,
  stock_actual REAL NOT NULL,
  fecha_hora TEXT NOT NULL,
  cliente TEXT NOT NULL DEFAULT '',
  direccion TEXT NOT NULL DEFAULT '',
  total REAL NOT NULL DEFAULT 0
);
CREATE INDEX kardex_product ON kardex_movement(base_product_id, warehouse_id);
CREATE INDEX kardex_document ON kardex_movement(document_id);

CREATE TABLE print_job (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  company_id INTEGER,
  printer_name TEXT NOT NULL,
  kind TEXT NOT NULL,              -- mandarimprimir, reprint, main2026, cierrecaja
  caccion TEXT NOT NULL DEFAULT '',
  document_id INTEGER,
  ctexto TEXT NOT NULL DEFAULT '',
  procedure TEXT NOT NULL,
  token_form TEXT NOT NULL,        -- first or second
  raw_text TEXT NOT NULL,
  created_at TEXT NOT NULL,
  status TEXT NOT NULL DEFAULT 'pendiente'
);

CREATE TABLE relay_ping (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  printer_name TEXT NOT NULL,
  at TEXT NOT NULL
);

CREATE TABLE event_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  service TEXT NOT NULL,           -- login, venta, stock, ajuste-stock, notificarmsg, receipt
  body_json TEXT NOT NULL,
  result_json TEXT NOT NULL DEFAULT '',
  at TEXT NOT NULL
);

-- The accountant executor: its five descriptors, the accountants and the reports per period.
CREATE TABLE accountant_service (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  usuario TEXT NOT NULL,
  contrasenia TEXT NOT NULL,
  servidor TEXT NOT NULL,
  baseddatos TEXT NOT NULL,
  bdkey TEXT NOT NULL
);

CREATE TABLE accountant (
  id INTEGER PRIMARY KEY,
  company_id INTEGER NOT NULL REFERENCES company(id),
  cusuario TEXT NOT NULL UNIQUE,
  password_hash TEXT NOT NULL,
  is_admin INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE accountant_report (
  company_id INTEGER NOT NULL REFERENCES company(id),
  periodo TEXT NOT NULL,
  file_name TEXT NOT NULL REFERENCES stored_file(name),
  updated_by TEXT NOT NULL,
  PRIMARY KEY (company_id, periodo)
);

-- Uploaded files (reports, product photos), served under /files/ by their generated name.
CREATE TABLE stored_file (
  name TEXT PRIMARY KEY,
  mime TEXT NOT NULL,
  bytes BLOB NOT NULL,
  uploaded_at TEXT NOT NULL
);

-- The image host's stand-in: the API key it accepts (IMAGE_HOST_KEY of the settings).
CREATE TABLE image_host (
  id INTEGER PRIMARY KEY CHECK (id = 1),
  api_key TEXT NOT NULL
);

-- The administrative password of the inventory and analytics screens, hashed like the users'.
CREATE TABLE inventory_access (
  company_id INTEGER PRIMARY KEY REFERENCES company(id),
  password_hash TEXT NOT NULL
);
