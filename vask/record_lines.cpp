#include "vask/record_lines.h"

#include <cstring>

#include "engine/board.h"

std::string board_refusal(const char* board) {
  const char* problem = board_problem(board);
  if (problem == nullptr && !board_is_solvable(board)) {
    problem = "no chain of moves connects it with the goal (the other parity)";
  }
  if (problem == nullptr) return "";
  return std::string("bad board \"") + board + "\": " + problem;
}

RecordKind judge_record_line(RecordLine* line, const std::string& where, BatchRecord* record,
                             JudgedRecord* judged) {
  const std::string at = "vask: " + where + "line " + std::to_string(line->number) + ": ";
  if (line->too_long) {
    judged->message =
        at + "too long for a record (over " + std::to_string(kMaxRecordLine) + " bytes)\n";
    return RecordKind::kBad;
  }
  if (line->has_nul) {
    judged->message = at + "holds a NUL byte, not a record\n";
    return RecordKind::kBad;
  }
  // parse_record_line cuts the line into its fields in place; `shown` keeps it for messages.
  const std::string shown(line->text, line->length);
  switch (parse_record_line(line->text, record)) {
    case RecordShape::kEmpty:
    case RecordShape::kComment:
      return RecordKind::kEmpty;
    case RecordShape::kNotRecord:
      judged->message = at + "not a record \"vask BOARD Level_N\": " + shown + "\n";
      return RecordKind::kBad;
    case RecordShape::kBadTag:
      judged->message = at + "bad level tag \"" + record->tag + "\" (Level_N expected)\n";
      return RecordKind::kBad;
    case RecordShape::kRecord:
      break;
  }
  const std::string refusal = board_refusal(record->board);
  if (!refusal.empty()) {
    judged->message = at + refusal + "\n";
    return RecordKind::kBad;
  }
  judged->board = record->board;
  judged->has_tag = record->tag != nullptr;
  judged->level = record->level;
  return RecordKind::kRecord;
}
