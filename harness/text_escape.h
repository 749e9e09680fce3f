// Text from outside (a command line, a file name, a solver's answer) made safe for the SVG this
// program writes: the plot parses as XML whatever bytes the text holds. (Its JSON strings are
// judge/json_line.h's json_string, which makes bytes outside UTF-8 well-formed the same way.)
//
// Nothing here fails; memory running out throws.
#pragma once

#include <string>

// `text` as XML character data or an attribute value: '<', '>', '&', '"' and '\'' as
// entities, the control bytes XML 1.0 forbids (all below 0x20 but tab, line feed and carriage
// return) and every byte outside well-formed UTF-8 as U+FFFD.
std::string xml_text(const std::string& text);
