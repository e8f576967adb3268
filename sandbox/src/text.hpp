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

std::string without_delimiters(const std::string& value);
std::string trim(const std::string& value);
std::string upper(const std::string& value);  // ASCII only; accents stay as they are
std::string lower(std::string value);         // ASCII only, as upper
bool iequals(const std::string& a, const std::string& b);

// "1|1|" → {"1","1"}: each value is followed by "|"; a last value without a bar counts too.
std::vector<std::string> split_positional(const std::string& parametros);

// Reads a pipe-quoted object leniently: "{|caccion|:mandarimprimir,|ncodfactura|:278083}" and
// "{|fecha|:|2026-09-08|}" alike. The last value runs to the final "}" (it may hold "," and LF).
std::optional<std::map<std::string, std::string>> parse_pipe_object(const std::string& text);

std::optional<std::int64_t> parse_integer(const std::string& text);  // whole text, base 10
std::optional<double> parse_decimal(const std::string& text);        // whole text, finite

// A tax-included amount split into its net value and the 18 % IGV (net = amount / 1.18).
struct IgvSplit {
  double net = 0, igv = 0;
};
IgvSplit split_igv(double amount_with_tax);

std::string money(double value);  // "7.38"
std::string decimal(double value, int places);
double round_to(double value, int places);

// Amount in Spanish words as printed on Peruvian receipts: "SIETE CON 38/100 SOLES".
std::string amount_in_words(double amount);

std::string utc_now();                               // "YYYY-MM-DD HH:MM:SS"
std::string lima_date(const std::string& utc);       // "YYYY-MM-DD"
std::string lima_date_time(const std::string& utc);  // "YYYY-MM-DD HH:MM:SS"
std::string lima_today();
std::string lima_date_days_ago(int days);  // "YYYY-MM-DD", Lima
int lima_minutes_of_day();
std::optional<int> parse_hour_minute(const std::string& hhmm);  // "07:30" → 450

bool is_digits(const std::string& value);
// "YYYY-MM-DD" written in ASCII digits: the form every day parameter takes (the calendar is
// not checked; such a day matches no stored sale).
bool is_iso_day(const std::string& value);
bool ruc_is_valid(const std::string& ruc);
std::string ean13(const std::string& first12);  // appends the check digit

}  // namespace norvek::sandbox
