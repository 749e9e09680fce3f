// JSON text for the lines of a judge: strings written with the escapes JSON needs, and the keys
// of one flat object read back (a line such as vask --optimal --format json writes), so that
// what one mode writes another reads.
//
// Nothing here fails; memory running out throws.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

// `text` as a JSON string, quotes included: '"', '\' and control bytes escaped, well-formed
// UTF-8 as it is, and every byte outside it as U+FFFD, so that the line parses as JSON whatever
// bytes the text held (a file name, a solver's moves, a quoted input line).
std::string json_string(std::string_view text);

// `text` with each byte that is not part of a well-formed UTF-8 sequence (a stray continuation
// byte, an overlong form, a surrogate, a code point above U+10FFFF, a sequence cut short)
// replaced by U+FFFD; well-formed text comes back as it was.
std::string well_formed_utf8(std::string_view text);

// A value of a flat object: a string (unescaped), a number (its text as written), true, false or
// null.
struct JsonValue {
  enum class Kind { kString, kNumber, kTrue, kFalse, kNull };
  Kind kind = Kind::kNull;
  std::string text;  // kString: the string; kNumber: the number as written
};

// The keys of `line` when it is one JSON object whose values are all strings, numbers, true,
// false or null, with nothing but blanks around it; std::nullopt for anything else (nested
// values included). A key given twice keeps its last value.
std::optional<std::map<std::string, JsonValue>> read_flat_json_object(std::string_view line);
