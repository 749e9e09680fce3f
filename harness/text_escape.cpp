#include "harness/text_escape.h"

#include <cstdio>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

unsigned char byte_at(const std::string& text, size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 sequence of two bytes or more at text[at], or 0 when
// the bytes there are not one.
size_t sequence_length(const std::string& text, size_t at) {
  const unsigned char lead = byte_at(text, at);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong forms
    if (lead == 0xED) high = 0x9F;  // no surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
  } else {
    return 0;
  }
  if (at + length > text.size()) return 0;
  if (byte_at(text, at + 1) < low || byte_at(text, at + 1) > high) return 0;
  for (size_t k = 2; k < length; ++k)
    if ((byte_at(text, at + k) & 0xC0) != 0x80) return 0;
  return length;
}

// Copies `text` into a new string, each ASCII byte through `ascii` and each byte outside
// UTF-8 replaced.
template <typename Ascii>
std::string escaped(const std::string& text, Ascii ascii) {
  std::string out;
  for (size_t k = 0; k < text.size();) {
    if (byte_at(text, k) < 0x80) {
      ascii(static_cast<char>(text[k]), &out);
      ++k;
    } else if (const size_t length = sequence_length(text, k); length > 0) {
      out.append(text, k, length);
      k += length;
    } else {
      out += kReplacement;
      ++k;
    }
  }
  return out;
}

}  // namespace

std::string json_string(const std::string& text) {
  return "\"" +
         escaped(text,
                 [](char c, std::string* out) {
                   if (c == '"' || c == '\\') {
                     *out += '\\';
                     *out += c;
                   } else if (static_cast<unsigned char>(c) < 0x20) {
                     char escape[8];
                     std::snprintf(escape, sizeof escape, "\\u%04x", c);
                     *out += escape;
                   } else {
                     *out += c;
                   }
                 }) +
         "\"";
}

std::string xml_text(const std::string& text) {
  return escaped(text, [](char c, std::string* out) {
    switch (c) {
      case '<':
        *out += "&lt;";
        return;
      case '>':
        *out += "&gt;";
        return;
      case '&':
        *out += "&amp;";
        return;
      case '"':
        *out += "&quot;";
        return;
      case '\'':
        *out += "&apos;";
        return;
      case '\t':
      case '\n':
      case '\r':
        *out += c;
        return;
      default:
        if (static_cast<unsigned char>(c) < 0x20) {
          *out += kReplacement;
        } else {
          *out += c;
        }
    }
  });
}
