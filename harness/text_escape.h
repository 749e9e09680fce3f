// Text from outside (a command line, a file name, a solver's answer) made safe for the JSON and
// the SVG this program writes: every result parses, whatever bytes the text holds.
//
// Bytes that are not well-formed UTF-8 (a stray continuation byte, an overlong form, a
// surrogate, a sequence cut short) become U+FFFD; well-formed sequences are kept.
//
// Nothing here fails; memory running out throws.
#pragma once

#include <string>

// `text` as a JSON string, quotes included: '"' and '\' escaped, control bytes as \u00XX.
std::string json_string(const std::string& text);

// `text` as XML character data or an attribute value: '<', '>', '&', '"' and '\'' as
// entities, and the control bytes XML 1.0 forbids (all below 0x20 but tab, line feed and
// carriage return) as U+FFFD.
std::string xml_text(const std::string& text);
