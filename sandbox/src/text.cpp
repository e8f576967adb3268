#include "text.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <regex>

namespace norvek::sandbox {
namespace {
// Two bytes in UTF-8, so code that looks for it must compare and skip both.
const std::string kNot = "\xC2\xAC";  // "¬"
// A fixed offset is enough because Peru keeps no daylight saving time.
constexpr int kLimaOffsetSeconds = -5 * 3600;

std::tm utc_tm(std::time_t t) {
  std::tm out{};
  gmtime_r(&t, &out);
  return out;
}

// Three fields are enough: a date alone means midnight, since tm starts zeroed. Fewer give 0, the
// Unix epoch, not an error. A space must separate date and time, as scanning stops at anything
// else. timegm reads the fields as UTC, where mktime would apply the server's own zone.
std::time_t parse_utc(const std::string& utc) {
  std::tm tm{};
  if (std::sscanf(utc.c_str(), "%d-%d-%d %d:%d:%d", &tm.tm_year, &tm.tm_mon, &tm.tm_mday,
                  &tm.tm_hour, &tm.tm_min, &tm.tm_sec) < 3) {
    return 0;
  }
  tm.tm_year -= 1900;
  tm.tm_mon -= 1;
  return timegm(&tm);
}

std::string format(std::time_t t, const char* pattern) {
  std::tm tm = utc_tm(t);
  // The longest pattern used here gives 19 characters plus the terminator. A longer one must still
  // fit, because strftime leaves the buffer undefined when it does not.
  char buf[32];
  std::strftime(buf, sizeof buf, pattern, &tm);
  return buf;
}
}  // namespace

// The header is stored as an ordinary first row, so it counts in rows_ too.
RowText::RowText(const std::vector<std::string>& header) { add(header); }

// Bars go between cells and the row mark follows every row, the last included. Cells are stripped
// first so a value cannot add a column: "a" and "b|c" become a|bc¬.
void RowText::add(const std::vector<std::string>& row) {
  for (std::size_t i = 0; i < row.size(); ++i) {
    if (i) text_ += '|';
    text_ += without_delimiters(row[i]);
  }
  text_ += kNot;
  ++rows_;
}

std::string without_delimiters(const std::string& value) {
  std::string out;
  out.reserve(value.size());
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == '|') continue;
    if (value.compare(i, kNot.size(), kNot) == 0) {
      // Skips one byte less than the mark's length because the loop adds the last one.
      i += kNot.size() - 1;
      continue;
    }
    out += value[i];
  }
  return out;
}

std::string trim(const std::string& value) {
  auto b = value.find_first_not_of(" \t\r\n");
  if (b == std::string::npos) return "";
  auto e = value.find_last_not_of(" \t\r\n");
  return value.substr(b, e - b + 1);
}

// Works byte by byte, so in the default C locale only ASCII letters change and accented UTF-8
// letters stay as they are. iequals and the keys of parse_pipe_object inherit this.
std::string upper(const std::string& value) {
  std::string out = value;
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

std::string lower(std::string value) {
  for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return value;
}

bool iequals(const std::string& a, const std::string& b) { return upper(a) == upper(b); }

// Empty fields in the middle are kept but an empty last one is dropped: "a||b" gives three fields,
// "a|b|" two and "" none. Check the size before indexing.
std::vector<std::string> split_positional(const std::string& parametros) {
  std::vector<std::string> out;
  std::string current;
  for (char c : parametros) {
    if (c == '|') {
      out.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) out.push_back(current);
  return out;
}

// Finds the keys first, then takes each value as the text up to the next key. {|a|:|1|,|b|:2}
// gives A = 1 and B = 2. Names are stored in upper case, and a repeated name keeps its last value.
// Text of the form |word|: inside a value starts a new key.
std::optional<std::map<std::string, std::string>> parse_pipe_object(const std::string& text) {
  std::string body = trim(text);
  if (body.size() < 2 || body.front() != '{' || body.back() != '}') return std::nullopt;
  body = body.substr(1, body.size() - 2);
  // Keys are "|name|:"; one left-to-right pass, so the cost stays linear in the text.
  struct Key {
    std::string name;
    std::size_t start, end;  // of "|name|:" in body
  };
  std::vector<Key> keys;
  auto is_key_char = [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) != 0 || c == '_';
  };
  std::size_t i = 0;
  while (i < body.size()) {
    if (body[i] != '|') {
      ++i;
      continue;
    }
    std::size_t j = i + 1;
    while (j < body.size() && is_key_char(body[j])) ++j;
    if (j > i + 1 && j + 1 < body.size() && body[j] == '|' && body[j + 1] == ':') {
      keys.push_back({body.substr(i + 1, j - i - 1), i, j + 2});
      i = j + 2;
    } else {
      // Resumes on the closing bar, not after it, because that bar may open the next key: in
      // |1|b|: the second bar starts |b|:.
      i = j > i + 1 ? j : i + 1;  // no "|" inside a name: resume at the next candidate
    }
  }
  if (keys.empty()) return std::nullopt;
  std::map<std::string, std::string> out;
  for (std::size_t k = 0; k < keys.size(); ++k) {
    std::size_t from = keys[k].end;
    std::size_t to = k + 1 < keys.size() ? keys[k + 1].start : body.size();
    std::string value = body.substr(from, to - from);
    // Drops the comma between pairs before the bars are tested, since it would hide the closing
    // bar. The last value has no separator, so its comma is data.
    if (k + 1 < keys.size() && !value.empty() && value.back() == ',') value.pop_back();
    // The length test keeps a lone bar from counting as both the opening and the closing one.
    if (value.size() >= 2 && value.front() == '|' && value.back() == '|') {
      value = value.substr(1, value.size() - 2);
    }
    out[upper(keys[k].name)] = value;
  }
  return out;
}

std::optional<std::int64_t> parse_integer(const std::string& text) {
  std::string t = trim(text);
  // Eighteen characters always fit in 64 bits, so strtoll cannot overflow. A minus sign uses up
  // one of them.
  if (t.empty() || t.size() > 18) return std::nullopt;
  std::size_t i = (t[0] == '-') ? 1 : 0;
  if (i == t.size()) return std::nullopt;
  for (std::size_t k = i; k < t.size(); ++k) {
    if (!std::isdigit(static_cast<unsigned char>(t[k]))) return std::nullopt;
  }
  return std::strtoll(t.c_str(), nullptr, 10);
}

// Accepts forms such as 5 and -5.25, but not .5, 5. or 1e3. The length is checked before the
// pattern runs, which bounds the matching work.
std::optional<double> parse_decimal(const std::string& text) {
  std::string t = trim(text);
  static const std::regex number(R"(-?[0-9]+(\.[0-9]+)?)");
  if (t.empty() || t.size() > 30 || !std::regex_match(t, number)) return std::nullopt;
  double v = std::strtod(t.c_str(), nullptr);
  if (!std::isfinite(v)) return std::nullopt;
  return v;
}

double round_to(double value, int places) {
  double f = std::pow(10.0, places);
  // The small nudge away from zero makes up for binary fractions: 1.005 * 100 is stored just under
  // 100.5 and would round to 1.00, but with the nudge gives 1.01.
  return std::round(value * f + (value >= 0 ? 1e-9 : -1e-9)) / f;
}

std::string decimal(double value, int places) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%.*f", places, round_to(value, places));
  std::string s = buf;
  // A small negative value rounds to minus zero; -0.001 at two places would otherwise print as
  // -0.00.
  if (s == "-0.00" || s == "-0.000") s.erase(0, 1);
  return s;
}

std::string money(double value) { return decimal(value, 2); }

// The amount already includes the tax: 118 splits into about 100 net and 18 tax. Tax is taken as
// the difference so the two parts add up to the amount. Neither is rounded here.
IgvSplit split_igv(double amount_with_tax) {
  constexpr double kIgvRate = 0.18;
  double net = amount_with_tax / (1 + kIgvRate);
  return {net, amount_with_tax - net};
}

namespace {
const char* const kUnits[] = {
    "",        "UNO",    "DOS",       "TRES",       "CUATRO",    "CINCO",      "SEIS",
    "SIETE",   "OCHO",   "NUEVE",     "DIEZ",       "ONCE",      "DOCE",       "TRECE",
    "CATORCE", "QUINCE", "DIECISEIS", "DIECISIETE", "DIECIOCHO", "DIECINUEVE", "VEINTE"};
const char* const kTens[] = {"",          "",        "VEINTI",  "TREINTA", "CUARENTA",
                             "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA", "NOVENTA"};
const char* const kHundreds[] = {
    "",           "CIENTO",      "DOSCIENTOS",  "TRESCIENTOS", "CUATROCIENTOS",
    "QUINIENTOS", "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};

// Needs n from 0 to 999, as it indexes the tables directly. Exactly 100 is CIEN, but 101 is CIENTO
// UNO. 20 comes from kUnits because the tens entry VEINTI is only a prefix, as in VEINTIUNO; from
// 30 on the parts are joined with Y.
std::string below_thousand(int n) {
  if (n == 0) return "";
  if (n == 100) return "CIEN";
  std::string out;
  if (n >= 100) {
    out = kHundreds[n / 100];
    n %= 100;
    if (n) out += " ";
  }
  if (n <= 20) return out + kUnits[n];
  if (n < 30) return out + kTens[2] + kUnits[n - 20];
  out += kTens[n / 10];
  if (n % 10) out += std::string(" Y ") + kUnits[n % 10];
  return out;
}
}  // namespace

std::string amount_in_words(double amount) {
  if (amount < 0) amount = 0;
  std::int64_t cents = std::llround(amount * 100);
  std::int64_t entero = cents / 100;
  int centimos = static_cast<int>(cents % 100);
  std::string words;
  if (entero == 0) {
    words = "CERO";
  } else {
    std::int64_t millones = entero / 1000000;
    int miles = static_cast<int>((entero / 1000) % 1000);
    int resto = static_cast<int>(entero % 1000);
    if (millones) {
      words +=
          millones == 1 ? "UN MILLON" : below_thousand(static_cast<int>(millones)) + " MILLONES";
    }
    if (miles) {
      if (!words.empty()) words += " ";
      words += miles == 1 ? "MIL" : below_thousand(miles) + " MIL";
    }
    if (resto) {
      if (!words.empty()) words += " ";
      words += below_thousand(resto);
    }
  }
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", centimos);
  return words + " CON " + buf + "/100 SOLES";
}

// Fixed width with the largest unit first, so these texts sort in time order; parse_utc reads the
// same form.
std::string utc_now() {
  return format(std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()),
                "%Y-%m-%d %H:%M:%S");
}

std::string lima_date(const std::string& utc) {
  return format(parse_utc(utc) + kLimaOffsetSeconds, "%Y-%m-%d");
}

std::string lima_date_time(const std::string& utc) {
  return format(parse_utc(utc) + kLimaOffsetSeconds, "%Y-%m-%d %H:%M:%S");
}

std::string lima_today() { return lima_date(utc_now()); }

std::string lima_date_days_ago(int days) {
  std::time_t t = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
  return format(t - static_cast<std::time_t>(days) * 86400 + kLimaOffsetSeconds, "%Y-%m-%d");
}

// Gives 0 to 1439, the same scale as parse_hour_minute, so the two can be compared directly.
int lima_minutes_of_day() {
  std::time_t t =
      std::chrono::system_clock::to_time_t(std::chrono::system_clock::now()) + kLimaOffsetSeconds;
  std::tm tm = utc_tm(t);
  return tm.tm_hour * 60 + tm.tm_min;
}

// Needs two digits on each side: "07:30" gives 450, while "7:30" and "24:00" give nullopt.
std::optional<int> parse_hour_minute(const std::string& hhmm) {
  static const std::regex form(R"(([01][0-9]|2[0-3]):([0-5][0-9]))");
  std::smatch m;
  if (hhmm.size() != 5 || !std::regex_match(hhmm, m, form)) return std::nullopt;
  return std::stoi(m[1]) * 60 + std::stoi(m[2]);
}

bool is_digits(const std::string& value) {
  return !value.empty() && std::all_of(value.begin(), value.end(),
                                       [](unsigned char c) { return std::isdigit(c) != 0; });
}

bool is_iso_day(const std::string& value) {
  if (value.size() != 10) return false;
  for (std::size_t i = 0; i < value.size(); ++i) {
    const bool dash = i == 4 || i == 7;
    if (dash ? value[i] != '-' : value[i] < '0' || value[i] > '9') return false;
  }
  return true;
}

// Weighs the first ten digits and compares 11 minus the sum's remainder with the last digit.
// Remainder 1 gives 10, which is written 0; remainder 0 gives 11, which is written 1. Length and
// digits are checked first because the loop indexes without bounds checks.
bool ruc_is_valid(const std::string& ruc) {
  if (ruc.size() != 11 || !is_digits(ruc)) return false;
  static const int weights[] = {5, 4, 3, 2, 7, 6, 5, 4, 3, 2};
  int sum = 0;
  for (int i = 0; i < 10; ++i) sum += (ruc[i] - '0') * weights[i];
  int check = 11 - sum % 11;
  if (check == 10) check = 0;
  if (check == 11) check = 1;
  return check == ruc[10] - '0';
}

// Needs exactly twelve digits, which the caller must ensure. Weights alternate 1 and 3 from the
// left: 000000000001 sums to 3, so the check digit is 7. The outer % 10 turns a 10 into 0 when the
// sum is already a multiple of ten.
std::string ean13(const std::string& first12) {
  int sum = 0;
  for (std::size_t i = 0; i < 12 && i < first12.size(); ++i) {
    sum += (first12[i] - '0') * (i % 2 ? 3 : 1);
  }
  return first12 + static_cast<char>('0' + (10 - sum % 10) % 10);
}

}  // namespace norvek::sandbox
