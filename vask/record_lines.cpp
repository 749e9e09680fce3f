/*
 * Turns one line of a batch into a board with its tag, or into the reason it is refused.
 * judge_record_line first rejects lines that are unfit in whatever form, then has the line cut
 * into fields, and last checks the board: sixteen numbers go to numbers_refusal, a board written
 * as one field to board_refusal. An empty string from one of these checks means that nothing is
 * wrong. The functions share no state; results go into the caller's record and judged.
 */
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
  // The end moves past one field a round. In two blanks, 1, two blanks, 2, blank, 3, blank,
  // Level_4, with count 3, it goes 2, 3, 6, 8, and bytes 2 to 7 are returned.
  size_t end = start;
  for (int k = 0; k < count && end != std::string::npos; ++k) {
    const size_t field = text.find_first_not_of(kBlanks, end);
    if (field == std::string::npos) break;
    end = text.find_first_of(kBlanks, field);
  }
  return text.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

}  // namespace

std::string board_refusal(const char* board) {
  const char* problem = board_problem(board);
  // Parity is asked only of a board that board_problem found nothing wrong with, so a malformed
  // board is refused for its form.
  if (problem == nullptr && !board_is_solvable(board)) problem = parity_problem();
  if (problem == nullptr) return "";
  return "bad board \"" + quoted_line(board) + "\": " + problem;
}

std::string numbers_refusal(const std::string& numbers, const char* board, NumbersFrame frame) {
  bool seen[kBoardChars] = {};
  int values[kBoardChars];
  size_t at = 0;
  for (int k = 0; k < kBoardChars; ++k) {
    at = numbers.find_first_not_of(kBlanks, at);
    const int value = std::atoi(numbers.c_str() + at);
    // The mask leaves 0 to 15 as they are and keeps the index inside the flags. Sixteen such
    // values without a repeat are each number once, so after this loop only the parity can be
    // wrong.
    values[k] = value & 15;
    if (seen[value & 15])
      return "bad board \"" + numbers + "\": the number " + std::to_string(value) +
             " appears twice";
    seen[value & 15] = true;
    at = numbers.find_first_of(kBlanks, at);
  }
  if (board_is_solvable(board)) return "";
  std::string refusal = "bad board \"" + numbers +
                        "\": no chain of moves connects it with the goal " +
                        numbers_goal_text(kBoardChars, frame) + " (the other parity)";
  // The same numbers are read again in the other frame, and its option is suggested only if that
  // gives a solvable board.
  char other[kBoardSize];
  numbers_to_board(values, other, other_frame(frame));
  if (board_is_solvable(other)) {
    refusal += std::string("; --numbers ") + numbers_frame_name(other_frame(frame)) +
               " reads it, with the goal " + numbers_goal_text(kBoardChars, other_frame(frame));
  }
  return refusal;
}

std::string quoted_line(const std::string& text) {
  if (text.size() <= kQuotedLineBytes) return text;
  return text.substr(0, 60) + "... (" + std::to_string(text.size()) + " bytes)";
}

std::string line_problem(const RecordLine& line) {
  if (line.too_long) return "too long (over " + std::to_string(kMaxLineBytes) + " bytes)";
  if (line.has_nul) return "holds a NUL byte, not a record";
  if (line.text.rfind(kByteOrderMark, 0) == 0) {
    return "starts with a byte-order mark (the bytes EF BB BF), which no record holds: save the "
           "file without it";
  }
  return "";
}

bool board_like(const std::string& field) {
  return field.size() == static_cast<size_t>(kBoardChars) ||
         field.find_first_not_of("0123456789ABCDEFabcdef-") == std::string::npos;
}

RecordKind judge_record_line(RecordLine* line, const std::string& where, NumbersFrame frame,
                             BatchRecord* record, JudgedRecord* judged) {
  const auto refuse = [&](const std::string& reason) {
    judged->reason = reason;
    judged->message =
        "vask: " + where + "line " + std::to_string(line->number) + ": " + reason + "\n";
    return RecordKind::kBad;
  };
  // This comes before the parse, which gets a bare pointer without a length and could not see past
  // a NUL byte.
  if (const std::string problem = line_problem(*line); !problem.empty()) return refuse(problem);
  // parse_record_line cuts the line into its fields in place; `shown` keeps it for messages.
  const std::string shown = line->text;
  switch (parse_record_line(line->text.data(), record, frame)) {
    case RecordShape::kEmpty:
    case RecordShape::kComment:
      return RecordKind::kEmpty;
    case RecordShape::kNotRecord:
      return refuse(std::string("not a record (") + kLineForms + "): " + quoted_line(shown));
    case RecordShape::kBadTag:
      return refuse(std::string("bad level tag \"") + record->tag + "\" (Level_N or N expected)");
    case RecordShape::kRecord:
      break;
  }
  // Compares addresses, not text: the board points at the record's own buffer when it was
  // converted from numbers.
  judged->numbers_form = record->board == record->numbers_board;
  if (judged->numbers_form) {
    const std::string numbers = leading_fields(shown, kBoardChars);
    if (const std::string refusal = numbers_refusal(numbers, record->board, frame);
        !refusal.empty())
      return refuse(refusal);
  } else if (const std::string refusal = board_refusal(record->board); !refusal.empty()) {
    return refuse(refusal);
  }
  // No copy is made, so judged->board holds only while *line and *record are left alone.
  judged->board = record->board;
  judged->has_tag = record->tag != nullptr;
  judged->level = record->level;
  return RecordKind::kRecord;
}
