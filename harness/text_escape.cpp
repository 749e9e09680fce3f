#include "harness/text_escape.h"

#include "judge/json_line.h"

std::string xml_text(const std::string& text) {
  std::string out;
  // Bytes outside UTF-8 are made U+FFFD first; every byte left below 0x80 is a whole character.
  for (const char c : well_formed_utf8(text)) {
    switch (c) {
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '&':
        out += "&amp;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      case '\t':
      case '\n':
      case '\r':
        out += c;
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          out += "\xEF\xBF\xBD";  // U+FFFD
        } else {
          out += c;
        }
    }
  }
  return out;
}
