#include "vask/record_lines.h"

#include <cstdlib>
#include <cstring>

#include "engine/board.h"

namespace {

constexpr char kBlanks[] = " \t";
constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

const char* parity_problem() {
  return "no chain of moves connects it with the goal (the other parity)";
}

// The part of `text` from its first field through the end of field `count` (all of it when it
// has fewer fields), blanks inside kept as they are.
std::string leading_fields(const std::string& text, int count) {
  size_t start = text.find_first_not_of(kBlanks);
  if (start == std::string::npos) return "";
  size_t end = start;
  for (int k = 0; k < count && end != std::string::npos; ++k) {
    const size_t field = text.find_first_not_of(kBlanks, end);
    if (field == std::string::npos) break;
    end = text.find_first_of(kBlanks, field);
  }
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// Why the board of a line in the numeric form (`numbers`, its sixteen numbers as written, each
// 0-15) cannot be solved: a number given twice, or the other parity; "" when it can.
std::string numbers_problem(const std::string& numbers, const char* board) {
  bool seen[16] = {};
  size_t at = 0;
  for (int k = 0; k < kBoardChars; ++k) {
    at = numbers.find_first_not_of(kBlanks, at);
    const int value = std::atoi(numbers.c_str() + at);
    if (seen[value & 15]) return "the number " + std::to_string(value) + " appears twice";
    seen[value & 15] = true;
    at = numbers.find_first_of(kBlanks, at);
  }
  return board_is_solvable(board) ? "" : parity_problem();
}

bool is_moves_field(const std::string& field) {
  return field == "-" || (!field.empty() && field.find_first_not_of("UDLR") == std::string::npos);
}

// The shape of `text` (a copy, so that the caller's line stays whole) as parse_record_line
// judges it.
RecordShape shape_of(const std::string& text) {
  char copy[kMaxRecordLine + 1];
  std::strncpy(copy, text.c_str(), sizeof copy - 1);
  copy[sizeof copy - 1] = '\0';
  BatchRecord record;
  return parse_record_line(copy, &record);
}

}  // namespace

std::string board_refusal(const char* board) {
  const char* problem = board_problem(board);
  if (problem == nullptr && !board_is_solvable(board)) problem = parity_problem();
  if (problem == nullptr) return "";
  return std::string("bad board \"") + board + "\": " + problem;
}

RecordKind judge_record_line(RecordLine* line, const std::string& where, bool with_moves,
                             BatchRecord* record, JudgedRecord* judged) {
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
  if (shown.rfind(kByteOrderMark, 0) == 0) {
    judged->message = at +
                      "starts with a byte-order mark (the bytes EF BB BF), which no record "
                      "holds: save the file without it\n";
    return RecordKind::kBad;
  }
  const std::string forms = with_moves ? std::string("not a --check line (") + kLineForms +
                                             "; each followed by the moves, U D L R or - "
                                             "for none): "
                                       : std::string("not a record (") + kLineForms + "): ";
  judged->moves.clear();
  if (with_moves) {
    // The moves are the last field; the rest of the line is a record of any form.
    const size_t end = shown.find_last_not_of(kBlanks);
    const size_t start = end == std::string::npos ? 0 : shown.find_last_of(kBlanks, end) + 1;
    const std::string last = end == std::string::npos ? "" : shown.substr(start, end + 1 - start);
    if (!is_moves_field(last)) {
      const std::string rest = shown.substr(0, start);
      switch (shape_of(shown)) {
        case RecordShape::kEmpty:
        case RecordShape::kComment:
          return RecordKind::kEmpty;
        case RecordShape::kRecord:
          judged->message = at + "no moves after the board (U D L R, or - for none): " + shown;
          break;
        default:
          judged->message =
              shape_of(rest) == RecordShape::kRecord
                  ? at + "bad moves \"" + last + "\" (the blank's moves U D L R, or - for none)"
                  : at + forms + shown;
          break;
      }
      judged->message += "\n";
      return RecordKind::kBad;
    }
    judged->moves = last == "-" ? "" : last;
    line->text[start] = '\0';
  }
  switch (parse_record_line(line->text, record)) {
    case RecordShape::kEmpty:
      if (!with_moves) return RecordKind::kEmpty;
      judged->message = at + forms + shown + "\n";  // moves without a board
      return RecordKind::kBad;
    case RecordShape::kComment:
      return RecordKind::kEmpty;
    case RecordShape::kNotRecord:
      judged->message = at + forms + shown + "\n";
      return RecordKind::kBad;
    case RecordShape::kBadTag:
      judged->message = at + "bad level tag \"" + record->tag + "\" (Level_N or N expected)\n";
      return RecordKind::kBad;
    case RecordShape::kRecord:
      break;
  }
  judged->numbers_form = record->board == record->numbers_board;
  if (judged->numbers_form) {
    const std::string numbers = leading_fields(shown, kBoardChars);
    const std::string problem = numbers_problem(numbers, record->board);
    if (!problem.empty()) {
      judged->message = at + "bad board \"" + numbers + "\": " + problem + "\n";
      return RecordKind::kBad;
    }
  } else if (const std::string refusal = board_refusal(record->board); !refusal.empty()) {
    judged->message = at + refusal + "\n";
    return RecordKind::kBad;
  }
  judged->board = record->board;
  judged->has_tag = record->tag != nullptr;
  judged->level = record->level;
  return RecordKind::kRecord;
}
