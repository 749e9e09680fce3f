#include "vask/solution_check.h"

#include <cstdio>

#include "optimal/moves.h"

void judge_moves(PackedBoard board, const std::string& moves, SolutionCheck* check) {
  check->length = static_cast<int>(moves.size());
  check->first_illegal = 0;
  for (size_t k = 0; k < moves.size(); ++k) {
    int d = 0;
    while (d < 4 && kMoveLetters[d] != moves[k])
      ++d;
    if (d == 4 || (move_mask[blank_position(board)] & (1 << d)) == 0) {
      check->first_illegal = static_cast<int>(k) + 1;
      check->solves = false;
      return;
    }
    board = apply_move(board, d);
  }
  check->solves = board == kGoalKey;
}

bool is_optimal(const SolutionCheck& check) {
  return check.solves && check.length == check.shortest;
}

namespace {

const char* moves_word(int count) {
  return count == 1 ? "move" : "moves";
}

const char* truth(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::string check_line(const SolutionCheck& check, OutputFormat format) {
  char text[160];
  if (format == OutputFormat::kJson) {
    const std::string first_illegal =
        check.first_illegal > 0 ? std::to_string(check.first_illegal) : "null";
    std::snprintf(text, sizeof text,
                  ",\"legal\":%s,\"first_illegal\":%s,\"solves\":%s,\"length\":%d,"
                  "\"shortest\":%d,\"optimal\":%s}\n",
                  truth(check.first_illegal == 0), first_illegal.c_str(), truth(check.solves),
                  check.length, check.shortest, truth(is_optimal(check)));
    return "{\"board\":\"" + check.board + "\",\"moves\":\"" + check.moves + "\"" + text;
  }
  std::string line = check.board;
  if (check.has_tag) line += " Level_" + std::to_string(check.tag);
  std::snprintf(text, sizeof text, ": %d %s: ", check.length, moves_word(check.length));
  line += text;
  if (check.first_illegal > 0) {
    std::snprintf(text, sizeof text, "move %d (%c) is not legal (shortest %d)", check.first_illegal,
                  check.moves[static_cast<size_t>(check.first_illegal) - 1], check.shortest);
  } else if (!check.solves) {
    std::snprintf(text, sizeof text, "legal, does not reach the goal (shortest %d)",
                  check.shortest);
  } else if (check.length > check.shortest) {
    const int over = check.length - check.shortest;
    std::snprintf(text, sizeof text, "solves, %d %s longer than the shortest (%d)", over,
                  moves_word(over), check.shortest);
  } else {
    std::snprintf(text, sizeof text, "shortest");
  }
  return line + text + "\n";
}

void count_check(const SolutionCheck& check, CheckTally* tally) {
  ++tally->read;
  if (check.first_illegal > 0) {
    ++tally->illegal;
  } else if (!check.solves) {
    ++tally->not_solving;
  } else if (check.length > check.shortest) {
    ++tally->longer;
  } else {
    ++tally->shortest;
  }
}

std::string check_summary(const CheckTally& tally) {
  char text[160];
  std::snprintf(text, sizeof text,
                "Solutions: %ld read, %ld shortest, %ld longer, %ld not solving, %ld illegal\n",
                tally.read, tally.shortest, tally.longer, tally.not_solving, tally.illegal);
  return text;
}
