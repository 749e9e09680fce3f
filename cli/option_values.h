// The values of the options both programs share, read and checked in one way, so that a value
// means the same and is refused in the same words in puzzles and vask: decimal numbers (whole or
// with a point), the thread count (-j, --threads), the output format (--format) and the table
// options (--tables, --table-dir: cli/table_options.h). Each reader takes the option's text as
// typed and either stores the value or gives the reason it is refused, without the program's name.
//
// Nothing here fails.
#pragma once

#include <cstdint>
#include <string>

#include "cli/output_format.h"
#include "cli/table_options.h"

// How the text of a decimal number reads.
enum class DecimalRead {
  kValue,       // digits only, within the range asked: the value is stored
  kNotANumber,  // empty, or anything but the digits 0-9
  kBelow,       // digits, below the range
  kAbove,       // digits, above the range, or past what 64 bits hold
};

// Reads `text`, the digits 0-9 alone (no sign, no blanks), as a number within [low, high] into
// *value; anything else is refused as DecimalRead says, and *value is left as it was.
DecimalRead read_decimal(const std::string& text, uint64_t low, uint64_t high, uint64_t* value);

// Reads `text`, decimal digits with at most one point among them ("2", "0.25", ".5", "3."; no
// sign, no exponent, no blanks), as a number within [low, high] into *value, read as strtod reads
// it; anything else is refused as DecimalRead says (kAbove for a number too large for a double),
// and *value is left as it was.
DecimalRead read_fraction(const std::string& text, double low, double high, double* value);

// The most threads -j takes.
inline constexpr int kMaxThreadsOption = 1024;

// -j, --threads N: a count 1-1024. "" when stored, else the reason.
std::string read_threads(const std::string& text, int* threads);

// --format F: records, lines, json or numbers. "" when stored, else the reason.
std::string read_format(const std::string& text, OutputFormat* format);

// --tables T: 7-8, 6-6-3, 5-5-5 or none, forced from then on. "" when stored, else the reason.
std::string read_tables(const std::string& text, TableOptions* tables);

// --table-dir DIR: a folder, not empty. "" when stored, else the reason.
std::string read_table_dir(const std::string& text, TableOptions* tables);
