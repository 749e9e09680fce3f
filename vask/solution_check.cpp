#include "vask/solution_check.h"

#include "judge/json_line.h"
#include "optimal/moves.h"
#include "small/small_board.h"

Replay replay_solution(PackedBoard board, const MoveReading& reading) {
  Replay replay;
  replay.length = static_cast<int>(reading.blank.size());
  for (size_t k = 0; k < reading.blank.size(); ++k) {
    int d = 0;
    while (d < 4 && kMoveLetters[d] != reading.blank[k])
      ++d;
    if (d == 4 || (move_mask[blank_position(board)] & (1 << d)) == 0) {
      replay.first_illegal = static_cast<int>(k) + 1;
      replay.illegal_letter = k < reading.written.size() ? reading.written[k] : reading.blank[k];
      return replay;
    }
    board = apply_move(board, d);
  }
  replay.solves = board == kGoalKey;
  return replay;
}

SolutionFacts solution_facts(const BatchItem& item, int shortest) {
  return solution_facts(item, shortest, BoardSize{4, 4});
}

bool right_when_turned(const BatchItem& item, const SolutionFacts& facts) {
  return right_when_turned(item, facts, BoardSize{4, 4});
}

Replay replay_solution(const std::string& board, BoardSize size, const MoveReading& reading) {
  if (size == BoardSize{4, 4}) return replay_solution(pack_board(board.c_str()), reading);
  Replay replay;
  replay.length = static_cast<int>(reading.blank.size());
  SmallBoard at;
  read_board(board, size, &at);  // checked when its line was read
  for (size_t k = 0; k < reading.blank.size(); ++k) {
    if (!apply_move(&at, reading.blank[k])) {
      replay.first_illegal = static_cast<int>(k) + 1;
      replay.illegal_letter = k < reading.written.size() ? reading.written[k] : reading.blank[k];
      return replay;
    }
  }
  replay.solves = at == goal_board(size);
  return replay;
}

SolutionFacts solution_facts(const BatchItem& item, int shortest, BoardSize size) {
  SolutionFacts facts;
  facts.readable = item.reading.problem.empty();
  facts.problem = item.reading.problem;
  if (facts.readable) facts.replay = replay_solution(item.board, size, item.reading);
  facts.shortest = shortest;
  facts.has_tag = item.has_tag;
  facts.tag = item.level;
  return facts;
}

bool right_when_turned(const std::string& board, BoardSize size, const MoveReading& reading,
                       const SolutionFacts& facts) {
  const Verdict verdict = verdict_of(facts);
  if (verdict != Verdict::kIllegal && verdict != Verdict::kNotSolving) return false;
  MoveReading turned;
  turned.blank = opposite_moves(reading.blank);
  const Replay replay = replay_solution(board, size, turned);
  return replay.solves && replay.length == facts.shortest;
}

bool right_when_turned(const BatchItem& item, const SolutionFacts& facts, BoardSize size) {
  return right_when_turned(item.board, size, item.reading, facts);
}

namespace {

std::string json_or_null(bool present, const std::string& text) {
  return present ? json_string(text) : "null";
}

}  // namespace

std::string check_line(const BatchItem& item, const SolutionFacts* facts, OutputFormat format) {
  if (format != OutputFormat::kJson) {
    if (facts == nullptr) return item.label + ": unreadable: " + item.reason + "\n";
    std::string line = item.label + ": " + item.board;
    if (item.has_tag) line += " Level_" + std::to_string(item.level);
    return line + ": " + verdict_text(*facts) + "\n";
  }
  std::string line = "{\"board\":" + json_or_null(facts != nullptr, item.board) +
                     ",\"moves\":" + json_or_null(facts != nullptr, item.moves) + ",";
  if (facts != nullptr) {
    line += verdict_json(*facts);
  } else {
    line +=
        "\"legal\":null,\"first_illegal\":null,\"solves\":null,\"length\":null,\"shortest\":null,"
        "\"optimal\":false";
  }
  line += ",\"line\":" + std::to_string(item.line);
  if (!item.file.empty()) line += ",\"file\":" + json_string(item.file);
  line += ",\"input\":" + json_or_null(!item.input.empty(), item.input);
  line += ",\"tag\":" + (facts != nullptr && item.has_tag ? std::to_string(item.level) : "null");
  line += ",\"verdict\":" +
          json_string(facts != nullptr ? verdict_name(verdict_of(*facts)) : "unreadable");
  const std::string reason = facts != nullptr ? facts->problem : item.reason;
  return line + ",\"reason\":" + json_or_null(!reason.empty(), reason) + "}\n";
}
