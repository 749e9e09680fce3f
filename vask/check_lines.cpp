/*
 * Sorts one line of text into skipped, unreadable or a solution, and for a solution gives the
 * checked board, the tag if there is one, and the moves. read_check_line tries the forms in a
 * fixed order: lines to skip, a JSON object, a colon after the first or second field, then a batch
 * line. A form that matches ends in take_solution, which reads the moves; a refusal returns early
 * with its reason. No state is kept from one line to the next.
 */
#include "vask/check_lines.h"

#include <cstring>
#include <vector>

#include "judge/json_line.h"
#include "vask/record_lines.h"

namespace {

constexpr char kBlanks[] = " \t";

// A field of a line: [start, end) of its text.
struct Field {
  // Offsets rather than copies, so that the moves can be taken as the whole text from a field's
  // start, blanks between them included.
  size_t start;
  size_t end;
};

// The first `most` blank-separated fields of `text`; the fields past them are not looked at, so
// that a line of a million moves costs nothing here.
std::vector<Field> first_fields(const std::string& text, size_t most) {
  std::vector<Field> fields;
  size_t at = text.find_first_not_of(kBlanks);
  while (at != std::string::npos && fields.size() < most) {
    size_t end = text.find_first_of(kBlanks, at);
    if (end == std::string::npos) end = text.size();
    fields.push_back(Field{at, end});
    at = text.find_first_not_of(kBlanks, end);
  }
  return fields;
}

// False for an empty text, and for a sign, a point or an exponent.
bool all_digits(const std::string& text) {
  return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

bool ends_with_colon(const std::string& text) {
  return !text.empty() && text.back() == ':';
}

std::string not_a_line(const std::string& text, BoardSize size) {
  return "not a --check line (" + line_forms(size) +
         "; each followed by its moves, U D L R in either case, - or nothing for none; or a line "
         "of vask --optimal): " +
         quoted_line(text);
}

// `text` without the blanks at its end.
std::string trimmed_end(std::string text) {
  // Nothing but blanks, or an empty text, gives npos and so an empty result.
  const size_t end = text.find_last_not_of(kBlanks);
  text.resize(end == std::string::npos ? 0 : end + 1);
  return text;
}

// The board, tag and moves found, put into *line with the board checked and the moves read.
void take_solution(const std::string& board, const std::string& moves, NumbersFrame frame,
                   MoveConvention convention, CheckLine* line) {
  // line->numbers_form must be set before this call, since it decides whether the moves are turned
  // out of `frame`. Moves that cannot be read still make a kSolution: reading.problem carries the
  // reason.
  line->board = board;
  line->moves = trimmed_end(moves);
  line->reading = read_solution_moves(line->moves, convention, line->numbers_form, frame);
  line->kind = CheckLine::Kind::kSolution;
}

// A JSON line: the keys board, tag and moves of vask --optimal --format json.
void read_json_line(const std::string& text, MoveConvention convention, BoardSize size,
                    CheckLine* line) {
  // Set first, so that each early return below has only its reason to give; take_solution
  // overwrites it at the end.
  line->kind = CheckLine::Kind::kUnreadable;
  const auto keys = read_flat_json_object(text);
  if (!keys) {
    line->reason =
        "not a JSON object of strings, numbers, true, false and null: " + quoted_line(text);
    return;
  }
  const auto board = keys->find("board");
  if (board == keys->end() || board->second.kind != JsonValue::Kind::kString) {
    line->reason = "a JSON line needs a \"board\" string: " + quoted_line(text);
    return;
  }
  line->input = board->second.text;
  if (const std::string refusal = board_refusal(line->input, size); !refusal.empty()) {
    line->reason = refusal;
    return;
  }
  // A null tag counts as a missing one: has_tag stays false and the line is still accepted.
  if (const auto tag = keys->find("tag");
      tag != keys->end() && tag->second.kind != JsonValue::Kind::kNull) {
    // 1.5, 1e2 and -3 are JSON numbers too, but all_digits turns them away before parse_tag is
    // asked.
    if (tag->second.kind != JsonValue::Kind::kNumber || !all_digits(tag->second.text) ||
        !parse_tag(tag->second.text.c_str(), &line->tag)) {
      line->reason =
          "bad tag in a JSON line (a count of moves or null expected): " + quoted_line(text);
      return;
    }
    line->has_tag = true;
  }
  std::string moves;
  // Missing or null moves leave the string empty, which reads as no moves.
  if (const auto given = keys->find("moves");
      given != keys->end() && given->second.kind != JsonValue::Kind::kNull) {
    if (given->second.kind != JsonValue::Kind::kString) {
      line->reason = "the \"moves\" of a JSON line are a string: " + quoted_line(text);
      return;
    }
    moves = given->second.text;
  }
  // numbers_form is still false here, so the frame passed has no effect.
  take_solution(line->input, moves, NumbersFrame::kBlankFirst, convention, line);
}

}  // namespace

MoveReading read_solution_moves(const std::string& text, MoveConvention convention,
                                bool numbers_form, NumbersFrame frame) {
  MoveReading reading = read_moves(text, convention);
  if (numbers_form && reading.problem.empty())
    reading.blank = moves_in_numbers_frame(reading.blank, frame);
  return reading;
}

CheckLine read_check_line(const RecordLine& record_line, NumbersFrame frame,
                          MoveConvention convention, BoardSize size) {
  const int squares = size.squares();
  CheckLine line;
  const std::string& text = record_line.text;
  // Returns a copy of the line as filled so far, so an input or tag already found stays beside the
  // reason.
  const auto unreadable = [&line](const std::string& reason) {
    line.kind = CheckLine::Kind::kUnreadable;
    line.reason = reason;
    return line;
  };
  if (const std::string problem = line_problem(record_line); !problem.empty())
    return unreadable(problem);
  // The numeric form needs the most fields: on 4x4, numbers in fields 0 to 15, a tag in 16 and the
  // start of the moves in 17, so 18 in all.
  const std::vector<Field> fields = first_fields(text, static_cast<size_t>(squares) + 2);
  const auto field = [&](size_t k) {
    return text.substr(fields[k].start, fields[k].end - fields[k].start);
  };
  const auto rest_from = [&](size_t k) {
    return k < fields.size() ? text.substr(fields[k].start) : std::string();
  };
  // The kind is still kSkipped, its default, here and in the return for comments and summaries.
  if (fields.empty()) return line;
  const std::string first = field(0);
  // Must come before the colon test below, which "Records:" and "Solutions:" would also pass.
  if (first[0] == '#' || first == "Records:" || first == "Solutions:") return line;
  if (first[0] == '{') {
    read_json_line(text, convention, size, &line);
    return line;
  }

  // A line of vask --optimal: "BOARD[ Level_N]: L moves MOVES[ (note)]", or the same without
  // "L moves".
  size_t colon_field = std::string::npos;
  if (ends_with_colon(first)) {
    colon_field = 0;
  } else if (fields.size() >= 2 && ends_with_colon(field(1))) {
    colon_field = 1;
  }
  if (colon_field != std::string::npos) {
    const std::string board = colon_field == 0 ? first.substr(0, first.size() - 1) : first;
    if (!board_like(board)) return unreadable(not_a_line(text, size));
    line.input = board;
    if (colon_field == 1) {
      const std::string tag = field(1).substr(0, field(1).size() - 1);
      // Only Level_N is taken before a colon; the bare N of a batch line is refused here.
      if (!parse_level_tag(tag.c_str(), &line.tag))
        return unreadable("bad level tag \"" + tag + "\" (Level_N expected)");
      line.has_tag = true;
    }
    if (const std::string refusal = board_refusal(line.input, size); !refusal.empty())
      return unreadable(refusal);
    // The count of moves that --optimal writes before them is left out; so may it be.
    size_t moves_field = colon_field + 1;
    // Both the count and the word must be there, else the field stays part of the moves. In "BOARD
    // Level_3: 3 moves LUR" moves_field goes from 2 to 4, leaving "LUR".
    if (fields.size() >= moves_field + 2 && all_digits(field(moves_field)) &&
        (field(moves_field + 1) == "moves" || field(moves_field + 1) == "move"))
      moves_field += 2;
    std::string moves = rest_from(moves_field);
    // "LUR (note)" is cut to "LUR". The npos test comes first because back() needs a text that is
    // not empty, which a match ensures.
    const size_t note = moves.find(" (");
    if (note != std::string::npos && trimmed_end(moves).back() == ')') moves.resize(note);
    take_solution(line.input, moves, frame, convention, &line);
    return line;
  }

  // A batch line and its moves.
  size_t next = 1;  // the field after the board
  std::string board;
  if (all_digits(first)) {
    // Only the numeric form starts with a number: no board is digits alone.
    if (fields.size() < static_cast<size_t>(squares)) return unreadable(not_a_line(text, size));
    int numbers[kBoardChars];
    for (int k = 0; k < squares; ++k) {
      if (!numbers_field(field(static_cast<size_t>(k)).c_str(), &numbers[k]))
        return unreadable(not_a_line(text, size));
    }
    line.numbers_form = true;
    // From the first number to the end of the last, with the blanks between them as written.
    line.input = text.substr(fields[0].start,
                             fields[static_cast<size_t>(squares) - 1].end - fields[0].start);
    if (const std::string refusal = numbers_board(numbers, line.input, size, frame, &board);
        !refusal.empty())
      return unreadable(refusal);
    next = static_cast<size_t>(squares);
  } else {
    // In "vask BOARD" the board is field 1, so next becomes 2 and field(next - 1) finds the board
    // with or without the word.
    if (first == "vask") {
      if (fields.size() < 2) return unreadable(not_a_line(text, size));
      next = 2;
    }
    if (!board_like(field(next - 1))) return unreadable(not_a_line(text, size));
    line.input = field(next - 1);
    if (const std::string refusal = board_refusal(line.input, size); !refusal.empty())
      return unreadable(refusal);
    board = line.input;
  }
  if (next < fields.size()) {
    const std::string tag = field(next);
    // A field that is no tag is left for the moves: "BOARD 12 LURD" gives tag 12 and "LURD", while
    // "BOARD LURD" has no tag and the same moves. A malformed Level_ field is refused instead, so
    // that it is not reported as bad moves.
    if (parse_tag(tag.c_str(), &line.tag)) {
      line.has_tag = true;
      ++next;
    } else if (tag.rfind("Level_", 0) == 0) {
      return unreadable("bad level tag \"" + tag + "\" (Level_N or N expected)");
    }
  }
  take_solution(board, rest_from(next), frame, convention, &line);
  return line;
}
