/*
 * Makes text well-formed UTF-8, writes it as JSON strings, and reads one flat JSON object back.
 * Output runs through well_formed_utf8, which copies whole sequences and replaces bad bytes, and
 * json_string then escapes the result. Input runs through a Reader cursor that the read functions
 * share and move forward: read_flat_json_object drives the braces, colons and commas, and
 * read_value picks the kind of each value from its first characters. A false from any reader ends
 * the whole read, so none of them puts the cursor back after a partial match.
 */
#include "judge/json_line.h"

#include <cstdio>

namespace {

constexpr char kReplacement[] = "\xEF\xBF\xBD";  // U+FFFD

// Unsigned, because where char is signed a byte from 0x80 up would compare as negative in the
// range tests.
unsigned char byte_at(std::string_view text, size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The length of the well-formed UTF-8 sequence of two bytes or more at text[at], or 0 when the
// bytes there are not one.
size_t sequence_length(std::string_view text, size_t at) {
  const unsigned char lead = byte_at(text, at);
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;  // the range of the second byte
  // C0 and C1 are left out because they could only begin overlong forms; 80 to BF are continuation
  // bytes and cannot lead.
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
  // Must come before the second byte is read: a sequence cut short by the end of the text would
  // otherwise be read past it.
  if (at + length > text.size()) return 0;
  if (byte_at(text, at + 1) < low || byte_at(text, at + 1) > high) return 0;
  // The second byte has passed its narrower range already, so only the third and fourth need the
  // plain continuation test (top bits 10).
  for (size_t k = 2; k < length; ++k)
    if ((byte_at(text, at + k) & 0xC0) != 0x80) return 0;
  return length;
}

}  // namespace

// Walks the text one sequence at a time. A bad byte costs one step only, so whatever follows it is
// examined afresh: E2 41 gives U+FFFD and then 'A', while E2 82 at the end of the text gives
// U+FFFD twice.
std::string well_formed_utf8(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t k = 0; k < text.size();) {
    if (byte_at(text, k) < 0x80) {
      out += text[k];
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

// Cleans the bytes first and escapes second. The escaping loop can then go byte by byte, since
// every byte of a longer sequence is 0x80 or above and matches no case.
std::string json_string(std::string_view raw) {
  const std::string text = well_formed_utf8(raw);
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // Without the cast, bytes from 0x80 up would be negative where char is signed and would be
        // escaped as control bytes.
        if (static_cast<unsigned char>(c) < 0x20) {
          char escape[8];
          std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned char>(c));
          out += escape;
        } else {
          out += c;
        }
        break;
    }
  }
  return out + "\"";
}

namespace {

// A cursor over the text of one object.
struct Reader {
  // A view, not a copy: the caller's text must outlive the reader. The position never passes the
  // end of the text, which word relies on, as substr throws beyond it.
  std::string_view text;
  size_t at = 0;

  void skip_blanks() {
    while (at < text.size() &&
           (text[at] == ' ' || text[at] == '\t' || text[at] == '\r' || text[at] == '\n'))
      ++at;
  }
  // Skips blanks and then takes `c` if it comes next. On false the blanks stay skipped but the
  // other character is not consumed.
  bool take(char c) {
    skip_blanks();
    if (at >= text.size() || text[at] != c) return false;
    ++at;
    return true;
  }
  // Takes `w` only if it stands exactly at the cursor, without skipping blanks. Near the end
  // substr yields a shorter piece, which then compares unequal.
  bool word(std::string_view w) {
    if (text.substr(at, w.size()) != w) return false;
    at += w.size();
    return true;
  }
};

// The digit's value from 0 to 15, or -1 for a character that is not a hex digit.
int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Four hex digits at the cursor, as the value of a \u escape.
bool read_hex4(Reader* r, unsigned* code) {
  // Checked once for all four digits, so the loop can index without a test of its own.
  if (r->at + 4 > r->text.size()) return false;
  *code = 0;
  for (int k = 0; k < 4; ++k) {
    const int v = hex_value(r->text[r->at++]);
    if (v < 0) return false;
    *code = *code * 16 + static_cast<unsigned>(v);
  }
  return true;
}

// Appends code point `code` to *out in UTF-8.
void append_utf8(unsigned code, std::string* out) {
  if (code < 0x80) {
    *out += static_cast<char>(code);
  } else if (code < 0x800) {
    *out += static_cast<char>(0xC0 | (code >> 6));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else if (code < 0x10000) {
    *out += static_cast<char>(0xE0 | (code >> 12));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    *out += static_cast<char>(0xF0 | (code >> 18));
    *out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
    *out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    *out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

// A string at the cursor (its opening quote next), unescaped into *out.
bool read_string(Reader* r, std::string* out) {
  if (!r->take('"')) return false;
  out->clear();
  while (r->at < r->text.size()) {
    const char c = r->text[r->at++];
    if (c == '"') return true;
    // A raw control byte is not allowed inside a JSON string; it has to arrive escaped.
    if (static_cast<unsigned char>(c) < 0x20) return false;
    if (c != '\\') {
      *out += c;
      continue;
    }
    if (r->at >= r->text.size()) return false;
    const char e = r->text[r->at++];
    switch (e) {
      case '"':
      case '\\':
      case '/':
        *out += e;
        break;
      case 'b':
        *out += '\b';
        break;
      case 'f':
        *out += '\f';
        break;
      case 'n':
        *out += '\n';
        break;
      case 'r':
        *out += '\r';
        break;
      case 't':
        *out += '\t';
        break;
      case 'u': {
        unsigned code = 0;
        if (!read_hex4(r, &code)) return false;
        // The high half gives the upper ten bits and the low half the lower ten: D83D DE00 becomes
        // 0x10000 + (0x3D << 10) + 0x200 = 0x1F600. A high half without a low one after it, or a
        // low half by itself, is refused, as neither is a code point.
        if (code >= 0xD800 && code < 0xDC00) {  // a surrogate pair stands for one code point
          unsigned low = 0;
          if (!r->word("\\u") || !read_hex4(r, &low) || low < 0xDC00 || low >= 0xE000) return false;
          code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
        } else if (code >= 0xDC00 && code < 0xE000) {
          return false;
        }
        append_utf8(code, out);
        break;
      }
      default:
        return false;
    }
  }
  // The text ended before the closing quote.
  return false;
}

// A number at the cursor, as JSON writes one; its text into *out.
bool read_number(Reader* r, std::string* out) {
  const size_t start = r->at;
  if (r->at < r->text.size() && r->text[r->at] == '-') ++r->at;
  // Takes a run of digits and tells whether there was at least one, so "-", "1." and "1e" are all
  // refused.
  const auto digits = [r] {
    const size_t from = r->at;
    while (r->at < r->text.size() && r->text[r->at] >= '0' && r->text[r->at] <= '9')
      ++r->at;
    return r->at > from;
  };
  if (!digits()) return false;
  if (r->at < r->text.size() && r->text[r->at] == '.') {
    ++r->at;
    if (!digits()) return false;
  }
  if (r->at < r->text.size() && (r->text[r->at] == 'e' || r->text[r->at] == 'E')) {
    ++r->at;
    if (r->at < r->text.size() && (r->text[r->at] == '+' || r->text[r->at] == '-')) ++r->at;
    if (!digits()) return false;
  }
  *out = std::string(r->text.substr(start, r->at - start));
  return true;
}

// Strings, words and numbers are told apart in that order, and whatever is left is tried as a
// number. A nested '{' or '[' therefore fails in read_number, which finds no digit there.
bool read_value(Reader* r, JsonValue* value) {
  r->skip_blanks();
  if (r->at >= r->text.size()) return false;
  const char c = r->text[r->at];
  if (c == '"') {
    value->kind = JsonValue::Kind::kString;
    return read_string(r, &value->text);
  }
  value->text.clear();
  // Letters run on after the word, as in "truex", are not noticed here; the caller refuses them
  // when it finds neither a comma nor a closing brace.
  if (r->word("true")) {
    value->kind = JsonValue::Kind::kTrue;
    return true;
  }
  if (r->word("false")) {
    value->kind = JsonValue::Kind::kFalse;
    return true;
  }
  if (r->word("null")) {
    value->kind = JsonValue::Kind::kNull;
    return true;
  }
  value->kind = JsonValue::Kind::kNumber;
  return read_number(r, &value->text);
}

}  // namespace

// Reads key, colon and value for as long as a comma follows. After a comma another key is
// required, so {"a":1,} is refused, while {} gives an empty map.
std::optional<std::map<std::string, JsonValue>> read_flat_json_object(std::string_view line) {
  Reader r{line};
  std::map<std::string, JsonValue> keys;
  if (!r.take('{')) return std::nullopt;
  if (!r.take('}')) {
    do {
      r.skip_blanks();
      std::string key;
      JsonValue value;
      if (!read_string(&r, &key) || !r.take(':') || !read_value(&r, &value)) return std::nullopt;
      keys[key] = std::move(value);
    } while (r.take(','));
    if (!r.take('}')) return std::nullopt;
  }
  r.skip_blanks();
  // Anything but blanks after the closing brace means the line is not one object.
  if (r.at != line.size()) return std::nullopt;
  return keys;
}
