// An SVG read back by python3's xml.etree (an XML parser apart from the program's writer).
#pragma once

#include <string>

// Parses `svg` and prints one line per <circle> whose class is exactly "point": its
// data-verdict attribute, a space, and the text of its <title>; then "median N", N the points
// of each <polyline class="median"> (a line each). Fails the calling test when python3 cannot
// parse the file or its root is not an <svg> element.
std::string svg_points(const std::string& svg);
