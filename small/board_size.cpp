/*
 * Turns size text such as "3x4" into a BoardSize and back; parsing checks only the form, so
 * callers still need is_served_size.
 */
#include "small/board_size.h"

const char kServedSizes[] = "2x2, 2x3, 3x2, 2x4, 4x2, 2x5, 5x2, 2x6, 6x2, 3x3, 3x4 and 4x3";

bool parse_board_size(const std::string& text, BoardSize* size) {
  const size_t x = text.find_first_of("xX");
  if (x == std::string::npos || x == 0 || x > 2 || text.size() - x - 1 == 0 ||
      text.size() - x - 1 > 2)
    return false;
  int value[2] = {0, 0};
  int part = 0;
  for (size_t i = 0; i < text.size(); ++i) {
    if (i == x) {
      part = 1;
      continue;
    }
    // A second x fails here, since only position x is skipped. *size is written only after the
    // whole text passes.
    if (text[i] < '0' || text[i] > '9') return false;
    value[part] = value[part] * 10 + (text[i] - '0');
  }
  *size = BoardSize{value[0], value[1]};
  return true;
}

std::string size_name(BoardSize size) {
  return std::to_string(size.rows) + "x" + std::to_string(size.cols);
}
