#include "console/status_screen.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include "console/terminal.h"
#include "engine/search_context.h"

namespace {

void print_at(int row, int column, const char* text) {
  set_cursor(row, column);
  std::fputs(text, stdout);
}

}  // namespace

void draw_board(int16_t row, int16_t column, const char* board) {
  const int r = static_cast<uint8_t>(row);
  const int c = static_cast<uint8_t>(column);
  for (int k = 0; k < 4; ++k) {
    set_cursor(r + k, c);
    for (int i = 0; i < 4; ++i)
      std::printf(" %c", board[4 * k + i]);
  }
}

void show_status() {
  print_at(0, 4, "-Source-");
  draw_board(2, 4, ctx.source_record.board);
  print_at(0, 16, "-Choice-");
  draw_board(2, 16, ctx.choice_record.board);
  print_at(0, 28, "-Goal---");
  draw_board(2, 28, ctx.goal_record.board);

  set_cursor(0, 50);
  if (ctx.direction > 0) {
    std::printf("G-->S: %ld", static_cast<long>(ctx.expanded_g_to_s));
  } else {
    std::printf("S-->G: %ld", static_cast<long>(ctx.expanded_s_to_g));
  }
  set_cursor(1, 50);
  const auto tries = static_cast<int32_t>(static_cast<uint32_t>(ctx.expanded_s_to_g) +
                                          static_cast<uint32_t>(ctx.expanded_g_to_s));
  std::printf("Tries: %ld", static_cast<long>(tries));
  set_cursor(2, 50);
  const time_t now = std::time(nullptr);
  std::printf("Clock: %f ", std::difftime(now, ctx.start_time));
  set_cursor(3, 50);
  std::printf("Depth: %ld", static_cast<long>(ctx.depth_limit));
  set_cursor(4, 50);
  std::printf("Moves: %ld", static_cast<long>(ctx.moves_considered));

  for (StateRecord& slot : ctx.child_slots) {
    if (slot.g == -1) std::memset(slot.board, '-', kBoardChars);
  }
  for (int i = 0; i < 4; ++i) {
    set_cursor(12, 4 + 12 * i);
    std::printf("%5d", ctx.child_slots[i].g);
  }
  for (int i = 0; i < 4; ++i) {
    draw_board(14, static_cast<int16_t>(4 + 12 * i), ctx.child_slots[i].board);
  }
  std::printf("\n");
}

void clear_work_area() {
  char spaces[78];
  std::memset(spaces, ' ', sizeof spaces);
  for (int row = 8; row <= 22; ++row) {
    set_cursor(row, 0);
    write_direct(spaces, sizeof spaces);
  }
  set_cursor(8, 0);
}

void wait_key() {
  std::printf(" ..key?");
  read_key();
}
