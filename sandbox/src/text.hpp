// Small text helpers shared by the handlers: row text, parameter texts, numbers and Lima time.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace norvek::sandbox {

// Builds row text: columns joined by "|", rows ended by "¬". Values lose both delimiters,
// since row text has no quoting.
class RowText {
 public:
  explicit RowText(const std::vector<std::string>& header);
  void add(const std::vector<std::string>& row);
  const std::string& str() const { return text_; }
  std::size_t rows() const { return rows_; }

 private:
  std::string text_;
  std::size_t rows_ = 0;
};

std::string sinDelimitadores(const std::string& value);
std::string trim(const std::string& value);
std::string upper(const std::string& value);  // ASCII only; accents stay as they are
bool iequals(const std::string& a, const std::string& b);

// "1|1|" → {"1","1"}: each value is followed by "|"; a last value without a bar counts too.
std::vector<std::string> splitPositional(const std::string& parametros);

// Reads a pipe-quoted object leniently: "{|caccion|:mandarimprimir,|ncodfactura|:278083}" and
// "{|fecha|:|2026-09-08|}" alike. The last value runs to the final "}" (it may hold "," and LF).
std::optional<std::map<std::string, std::string>> parsePipeObject(const std::string& text);

std::optional<std::int64_t> parseInteger(const std::string& text);  // whole text, base 10
std::optional<double> parseDecimal(const std::string& text);        // whole text, finite

// A tax-included amount split into its net value and the 18 % IGV (net = amount / 1.18).
struct IgvSplit {
  double net = 0, igv = 0;
};
IgvSplit splitIgv(double amountWithTax);

std::string money(double value);  // "7.38"
std::string decimal(double value, int places);
double roundTo(double value, int places);

// Amount in Spanish words as printed on Peruvian receipts: "SIETE CON 38/100 SOLES".
std::string montoEnLetras(double amount);

std::string utcNow();                              // "YYYY-MM-DD HH:MM:SS"
std::string limaDate(const std::string& utc);      // "YYYY-MM-DD"
std::string limaDateTime(const std::string& utc);  // "YYYY-MM-DD HH:MM:SS"
std::string limaToday();
int limaMinutesOfDay();
std::optional<int> parseHourMinute(const std::string& hhmm);  // "07:30" → 450

bool isDigits(const std::string& value);
bool rucValido(const std::string& ruc);
std::string ean13(const std::string& first12);  // appends the check digit

}  // namespace norvek::sandbox
