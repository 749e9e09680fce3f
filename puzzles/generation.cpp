#include "puzzles/generation.h"

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "batch/batch_file.h"
#include "console/filing.h"
#include "console/memory_stop.h"
#include "console/status_screen.h"
#include "console/terminal.h"
#include "engine/exit_status.h"
#include "engine/search_context.h"
#include "engine/search_pass.h"
#include "engine/store.h"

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

// The size of terminal the status screen is laid out for.
constexpr int kScreenColumns = 80;
constexpr int kScreenRows = 25;

// Refills the choice board with '-' and copies the whole choice record into the source record.
void reset_source_to_choice() {
  std::memset(ctx.choice_record.board, '-', kBoardChars);
  ctx.source_record = ctx.choice_record;
}

}  // namespace

void prepare_generation() {
  std::memcpy(ctx.goal_record.board, kGoalBoard, kBoardSize);
  ctx.puzzles_generated = 0;
  // At program start every list and table is empty already; after earlier passes (a benchmark,
  // a test) their nodes and cells go back to the free lists, so nothing is lost.
  reset_search(kReleaseAll);
  ctx.moves_considered = 0;
  ctx.expanded_g_to_s = 0;
  ctx.expanded_s_to_g = 0;
  ctx.end_time = 0;
  ctx.start_time = 0;
  for (StateRecord& slot : ctx.child_slots) {
    slot.h = -1;
    slot.g = -1;
  }
  reset_source_to_choice();
  ctx.source_record.g = ctx.source_record.h = 0;
  ctx.goal_record.g = ctx.goal_record.h = 0;
}

int16_t run_generation_pass() {
  ctx.target_board = ctx.source_record.board;
  ctx.direction = 1;
  ctx.found = search_pass(&ctx.goal_record);
  return ctx.found;
}

int run_generation() {
  warn_if_terminal_smaller(kScreenColumns, kScreenRows);
  clear_screen();
  prepare_generation();
  ctx.start_time = std::time(nullptr);
  show_status();

  clear_screen();
  reset_source_to_choice();
  ctx.start_time = std::time(nullptr);
  ctx.meeting_cell = nullptr;
  show_status();

  std::printf("\n enter depth..<1-13> ");
  std::fflush(stdout);
  // The line is read into child slot 0's board, as the generator always has: the slot is
  // scratch space that the first expansion overwrites, and the status screen is not drawn again.
  read_depth_line(stdin, ctx.child_slots[0].board);
  if (std::ferror(stdin)) {
    // End of input is depth 0, but a failed read is no depth at all: nothing is filed.
    const int error = errno;
    std::fflush(stdout);
    std::fprintf(stderr, "puzzles: cannot read the depth from standard input: %s\n",
                 std::strerror(error));
    return kExitFileError;
  }
  // Keys typed from here on would be echoed over the screen; the key wait hands echo back.
  quiet_terminal_input();
  ctx.depth_limit = convert_depth(ctx.child_slots[0].board);
  static constexpr char kBusy[] = "\n..busy..";
  write_direct(kBusy, sizeof kBusy - 1);

  run_generation_pass();
  file_puzzles(ctx.closed_list, static_cast<int16_t>(ctx.depth_limit));
  return kExitOk;
}

int run_generation_at_depth(int depth, bool quiet) {
  stop_mode = StopMode::kPlainGeneration;
  prepare_generation();
  // The state the interactive run leaves before its pass: the choice board refilled, the
  // clock started, no meeting, and the empty child slots drawn as '-' (show_status).
  reset_source_to_choice();
  ctx.meeting_cell = nullptr;
  for (StateRecord& slot : ctx.child_slots)
    if (slot.g == -1) std::memset(slot.board, '-', kBoardChars);
  ctx.start_time = std::time(nullptr);
  ctx.depth_limit = static_cast<uint16_t>(depth);
  const auto start = std::chrono::steady_clock::now();
  run_generation_pass();
  const PlainFiling filing = file_puzzles_plain(ctx.closed_list, static_cast<int16_t>(depth));
  if (filing.error != 0) {
    report_filing_failure(filing);
    return kExitFileError;
  }
  if (!quiet) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    std::fprintf(stderr, "puzzles: %llu %s at depth %d filed in %s (%.2f s)\n",
                 static_cast<unsigned long long>(filing.boards),
                 filing.boards == 1 ? "board" : "boards", depth, kBatchFileName, took.count());
  }
  return kExitOk;
}
