#include "run/generation.h"

#include <cstring>
#include <ctime>

#include "console/status_screen.h"
#include "console/terminal.h"
#include "engine/search_context.h"
#include "engine/search_pass.h"
#include "run/batch_file.h"
#include "run/exit_status.h"

bool read_depth_line(std::FILE* in, char* buffer) {
  int kept = 0;
  int c = std::getc(in);
  const bool got_any = c != EOF;
  for (; c != EOF && c != '\n'; c = std::getc(in)) {
    if (kept < kBoardChars) buffer[kept++] = static_cast<char>(c);
  }
  buffer[kept] = '\0';
  return got_any;
}

uint16_t convert_depth(const char* text) {
  while (*text == ' ' || *text == '\t')
    ++text;
  bool negative = false;
  if (*text == '+' || *text == '-') negative = *text++ == '-';
  uint16_t value = 0;
  for (; *text >= '0' && *text <= '9'; ++text) {
    value = static_cast<uint16_t>(value * 10u + static_cast<unsigned>(*text - '0'));
  }
  return negative ? static_cast<uint16_t>(0u - value) : value;
}

namespace {

// Refills the choice board with '-' and copies the whole choice record into the source record.
void reset_source_to_choice() {
  std::memset(ctx.choice_record.board, '-', kBoardChars);
  ctx.source_record = ctx.choice_record;
}

}  // namespace

int run_generation() {
  clear_screen();
  std::memcpy(ctx.goal_record.board, kGoalBoard, kBoardSize);
  ctx.puzzles_generated = 0;
  ctx.cell_free_list = nullptr;
  ctx.node_free_list = nullptr;
  ctx.closed_list = nullptr;
  ctx.open_list = nullptr;
  ctx.frontier_list = nullptr;
  ctx.end_time = 0;
  ctx.start_time = 0;
  for (StateRecord& slot : ctx.child_slots) {
    slot.h = -1;
    slot.g = -1;
  }
  for (int k = 0; k < kTableBuckets; ++k) {
    ctx.seen_table[k] = nullptr;
    ctx.frontier_table[k] = nullptr;
  }
  reset_source_to_choice();
  ctx.source_record.g = ctx.source_record.h = 0;
  ctx.goal_record.g = ctx.goal_record.h = 0;
  ctx.start_time = std::time(nullptr);
  show_status();

  clear_screen();
  reset_source_to_choice();
  ctx.start_time = std::time(nullptr);
  ctx.meeting_cell = nullptr;
  show_status();

  std::printf("\n enter depth..<1-13> ");
  std::fflush(stdout);
  read_depth_line(stdin, ctx.child_slots[0].board);
  ctx.depth_limit = convert_depth(ctx.child_slots[0].board);
  static constexpr char kBusy[] = "\n..busy..";
  write_direct(kBusy, sizeof kBusy - 1);

  ctx.target_board = ctx.source_record.board;
  ctx.direction = 1;
  ctx.found = search_pass(&ctx.goal_record);
  file_puzzles(ctx.closed_list, static_cast<int16_t>(ctx.depth_limit));
  return kExitOk;
}
