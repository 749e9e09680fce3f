/*
 * Turns move text into the blank's moves and back. read_moves trims separators, checks each
 * letter, and collects the moves both as written and in upper case; for the tile convention it
 * then turns them all with opposite_moves. That function undoes itself when applied twice, so
 * write_moves uses it for the other direction too.
 */
#include "judge/move_text.h"

#include <cstdio>

namespace {

bool is_separator(char c) {
  return c == ' ' || c == '\t' || c == ',';
}

// The upper-case move letter of `c`, or 0 when it is none.
char move_letter(char c) {
  switch (c) {
    case 'U':
    case 'u':
      return 'U';
    case 'D':
    case 'd':
      return 'D';
    case 'L':
    case 'l':
      return 'L';
    case 'R':
    case 'r':
      return 'R';
    default:
      return 0;
  }
}

// `c` as a message shows it: printable bytes as themselves, others in hex.
std::string shown_char(char c) {
  const unsigned char byte = static_cast<unsigned char>(c);
  if (byte >= 0x20 && byte < 0x7f) return std::string("'") + c + "'";
  // Just large enough: "byte C3" is seven characters and the closing null.
  char text[8];
  std::snprintf(text, sizeof text, "byte %02X", byte);
  return text;
}

}  // namespace

// Names match exactly, in lower case; on false *convention is left as it was.
bool parse_move_convention(const std::string& name, MoveConvention* convention) {
  if (name == "blank") {
    *convention = MoveConvention::kBlank;
  } else if (name == "tile") {
    *convention = MoveConvention::kTile;
  } else {
    return false;
  }
  return true;
}

// In the tile convention "u,r" gives written "ur" and blank "DL". Text of separators alone trims
// to nothing and reads as no moves, without a problem.
MoveReading read_moves(std::string_view text, MoveConvention convention) {
  MoveReading reading;
  size_t start = 0;
  while (start < text.size() && is_separator(text[start]))
    ++start;
  size_t end = text.size();
  while (end > start && is_separator(text[end - 1]))
    --end;
  // Compared after trimming, so " - " counts as well. A '-' beside other moves falls through to
  // the loop and is refused there as a character that is no move.
  if (end - start == 1 && text[start] == '-') return reading;  // "-": no moves
  for (size_t k = start; k < end; ++k) {
    const char c = text[k];
    if (is_separator(c)) continue;
    const char letter = move_letter(c);
    if (letter == 0) {
      // Drops the letters gathered so far, so that a refused text leaves no partial moves behind.
      // The position counts from the start of the untrimmed text: in " uX" the X is character 3.
      reading = MoveReading{};
      reading.problem = shown_char(c) + " at character " + std::to_string(k + 1) +
                        " is not a move (U, D, L or R in either case, separated by nothing, "
                        "blanks or commas; - alone for none)";
      return reading;
    }
    reading.written.push_back(c);
    reading.blank.push_back(letter);
  }
  if (convention == MoveConvention::kTile) reading.blank = opposite_moves(reading.blank);
  return reading;
}

std::string opposite_moves(std::string_view moves) {
  std::string turned(moves);
  for (char& c : turned) {
    switch (c) {
      case 'U':
        c = 'D';
        break;
      case 'D':
        c = 'U';
        break;
      case 'L':
        c = 'R';
        break;
      case 'R':
        c = 'L';
        break;
      default:
        break;
    }
  }
  return turned;
}

std::string write_moves(std::string_view blank, MoveConvention convention) {
  return convention == MoveConvention::kTile ? opposite_moves(blank) : std::string(blank);
}
