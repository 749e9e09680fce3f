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

// `text` as a JSON string, quotes included: '"', '\' and control bytes escaped, other bytes as
// they are.
std::string json_string(std::string_view text);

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
