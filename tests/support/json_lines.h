// JSON Lines read back by python3's json module, an implementation apart from the programs'.
#pragma once

#include <string>

// False when python3 cannot be run; the tests that read JSON then skip.
bool python_available();

// python3 reads every line of `json_lines` with json.loads, checks that each object has exactly
// the keys `keys` (comma-separated) in that order, and prints the values of the keys `shown`
// (all of them when empty), one line per object, separated by spaces (None for null, True and
// False for booleans). Fails the calling test when python3 does.
std::string read_json_lines(const std::string& json_lines, const std::string& keys,
                            const std::string& shown = "");
