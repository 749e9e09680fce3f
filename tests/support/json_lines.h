// What the programs write for other programs, read back by python3, an implementation apart from
// the programs': JSON Lines by its json module, SVG by its XML parser (xml.etree).
#pragma once

#include <string>

// False when python3 cannot be run; the tests that read JSON or SVG then skip.
bool python_available();

// python3 reads every line of `json_lines` with json.loads, checks that each object has exactly
// the keys `keys` (comma-separated) in that order, and prints the values of the keys `shown`
// (all of them when empty), one line per object, separated by spaces (None for null, True and
// False for booleans). Fails the calling test when python3 does.
std::string read_json_lines(const std::string& json_lines, const std::string& keys,
                            const std::string& shown = "");

// Parses `svg` and prints one line per <circle> whose class is exactly "point": its
// data-verdict attribute, a space, and the text of its <title>; then "median N", N the points
// of each <polyline class="median"> (a line each). Fails the calling test when python3 cannot
// parse the file or its root is not an <svg> element.
std::string svg_points(const std::string& svg);
