/*
 * Turns option text into checked values. The two number readers say how a text fails as a
 * DecimalRead; the option readers turn a failure into a sentence for the user. An empty string
 * means success, so a caller tests for that before relying on the stored value.
 */
#include "cli/option_values.h"

#include <cmath>
#include <cstdlib>

DecimalRead read_decimal(const std::string& text, uint64_t low, uint64_t high, uint64_t* value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos)
    return DecimalRead::kNotANumber;
  uint64_t v = 0;
  for (const char c : text) {
    const uint64_t digit = static_cast<uint64_t>(c - '0');
    // Tested before the multiplication, so that v never wraps: after 1844674407370955161 a digit 5
    // still fits and gives 2^64-1, while a 6 lowers the quotient to 1844674407370955160 and is
    // refused.
    if (v > (~uint64_t{0} - digit) / 10) return DecimalRead::kAbove;
    v = v * 10 + digit;
  }
  if (v < low) return DecimalRead::kBelow;
  if (v > high) return DecimalRead::kAbove;
  *value = v;
  return DecimalRead::kValue;
}

DecimalRead read_fraction(const std::string& text, double low, double high, double* value) {
  const size_t digits = text.find_first_of("0123456789");
  const size_t point = text.find('.');
  // Asking for at least one digit refuses both "" and "."; the character check keeps signs,
  // exponents, hex and "nan" away from strtod.
  if (digits == std::string::npos || text.find_first_not_of("0123456789.") != std::string::npos ||
      (point != std::string::npos && text.find('.', point + 1) != std::string::npos))
    return DecimalRead::kNotANumber;
  const double v = std::strtod(text.c_str(), nullptr);
  if (!std::isfinite(v) || v > high) return DecimalRead::kAbove;
  if (v < low) return DecimalRead::kBelow;
  *value = v;
  return DecimalRead::kValue;
}

std::string read_threads(const std::string& text, int* threads) {
  uint64_t value = 0;
  if (read_decimal(text, 1, kMaxThreadsOption, &value) != DecimalRead::kValue)
    return "--threads needs a count 1-" + std::to_string(kMaxThreadsOption) + ", not '" + text +
           "'";
  *threads = static_cast<int>(value);
  return "";
}

std::string read_format(const std::string& text, OutputFormat* format) {
  if (parse_output_format(text, format)) return "";
  return std::string("--format needs ") + kOutputFormatNames + ", not '" + text + "'";
}

std::string read_tables(const std::string& text, TableOptions* tables) {
  if (parse_table_choice(text, tables)) return "";
  return "--tables needs 7-8, 6-6-3, 5-5-5 or none, not '" + text + "'";
}

std::string read_table_dir(const std::string& text, TableOptions* tables) {
  if (text.empty()) return "--table-dir needs a folder";
  tables->dir = text;
  return "";
}
