/*
 * Judges one solution from its facts, words the result as text or JSON, and keeps the tally of a
 * run. verdict_of makes the decision and verdict_text words it, while verdict_json works from the
 * replay directly. The tally is filled through count_verdict for a judged solution and
 * count_unreadable_line for a line that gave none; any_wrong and solutions_summary read it
 * afterwards.
 */
#include "judge/solution_verdict.h"

namespace {

const char* moves_word(int count) {
  return count == 1 ? "move" : "moves";
}

const char* truth(bool value) {
  return value ? "true" : "false";
}

std::string shortest_note(int shortest) {
  return " (shortest " + std::to_string(shortest) + ")";
}

}  // namespace

// The first failing test wins, so the order matters: the replay means something only for readable
// moves, and the length is compared only once the moves are legal and solve the board. The tag
// comes last, so a solution that is too long is reported as longer even when its tag is also off.
Verdict verdict_of(const SolutionFacts& facts) {
  if (!facts.readable) return Verdict::kUnreadable;
  if (facts.replay.first_illegal > 0) return Verdict::kIllegal;
  if (!facts.replay.solves) return Verdict::kNotSolving;
  if (facts.replay.length > facts.shortest) return Verdict::kLonger;
  if (facts.has_tag && facts.tag != facts.shortest) return Verdict::kNotAtTag;
  return Verdict::kShortest;
}

const char* verdict_name(Verdict verdict) {
  switch (verdict) {
    case Verdict::kShortest:
      return "shortest";
    case Verdict::kLonger:
      return "longer";
    case Verdict::kNotSolving:
      return "not solving";
    case Verdict::kIllegal:
      return "illegal";
    case Verdict::kNotAtTag:
      return "not at its tag";
    case Verdict::kUnreadable:
      return "unreadable";
  }
  // Reached only by a value that is none of the enumerators.
  return "";
}

// Unreadable moves are answered first, as they have no replay to take a length from. Otherwise the
// text opens with the length: 82 moves where 80 is shortest gives "82 moves: solves, 2 moves
// longer than the shortest (80)".
std::string verdict_text(const SolutionFacts& facts) {
  const Verdict verdict = verdict_of(facts);
  if (verdict == Verdict::kUnreadable)
    return "unreadable moves: " + facts.problem + shortest_note(facts.shortest);
  const Replay& replay = facts.replay;
  std::string text = std::to_string(replay.length) + " " + moves_word(replay.length) + ": ";
  switch (verdict) {
    case Verdict::kIllegal:
      return text + "move " + std::to_string(replay.first_illegal) + " (" + replay.illegal_letter +
             ") is not legal" + shortest_note(facts.shortest);
    case Verdict::kNotSolving:
      return text + "legal, does not reach the goal" + shortest_note(facts.shortest);
    case Verdict::kLonger: {
      const int over = replay.length - facts.shortest;
      return text + "solves, " + std::to_string(over) + " " + moves_word(over) +
             " longer than the shortest (" + std::to_string(facts.shortest) + ")";
    }
    case Verdict::kNotAtTag:
      return text + "not at its tag" + shortest_note(facts.shortest);
    // Only kShortest arrives here, since kUnreadable has returned above.
    default:
      return text + "shortest";
  }
}

// A run of members without braces or a comma at either end, for the caller to set inside an
// object. Both branches write the same keys in the same order.
std::string verdict_json(const SolutionFacts& facts) {
  const std::string shortest = ",\"shortest\":" + std::to_string(facts.shortest);
  // Without a replay the facts about the moves are null, not false, but optimal stays a plain
  // false.
  if (!facts.readable) {
    return "\"legal\":null,\"first_illegal\":null,\"solves\":null,\"length\":null" + shortest +
           ",\"optimal\":false";
  }
  const Replay& replay = facts.replay;
  // The tag plays no part here: a solution of the shortest length that is not at its tag still has
  // optimal true.
  const bool optimal = replay.solves && replay.length == facts.shortest;
  return std::string("\"legal\":") + truth(replay.first_illegal == 0) + ",\"first_illegal\":" +
         (replay.first_illegal > 0 ? std::to_string(replay.first_illegal) : "null") +
         ",\"solves\":" + truth(replay.solves) + ",\"length\":" + std::to_string(replay.length) +
         shortest + ",\"optimal\":" + truth(optimal);
}

// Adds one to read and one to a single other counter, as count_unreadable_line does, so in a tally
// that starts at zero and is changed by these two alone the other counters add up to read.
void count_verdict(Verdict verdict, VerdictTally* tally) {
  ++tally->read;
  switch (verdict) {
    case Verdict::kShortest:
      ++tally->shortest;
      break;
    case Verdict::kLonger:
      ++tally->longer;
      break;
    case Verdict::kNotSolving:
      ++tally->not_solving;
      break;
    case Verdict::kIllegal:
      ++tally->illegal;
      break;
    case Verdict::kNotAtTag:
      ++tally->not_at_tag;
      break;
    case Verdict::kUnreadable:
      ++tally->unreadable_moves;
      break;
  }
}

void count_unreadable_line(VerdictTally* tally) {
  ++tally->read;
  ++tally->unreadable_lines;
}

// Lines that could not be read at all do not count as wrong here, whereas unreadable moves do.
bool any_wrong(const VerdictTally& tally) {
  return tally.longer + tally.not_solving + tally.illegal + tally.not_at_tag +
             tally.unreadable_moves >
         0;
}

// The first five counts are written even when zero; the last two appear only when there is
// something to report. Unreadable moves and unreadable lines are added into one figure, so 2 and 1
// show as "3 unreadable".
std::string solutions_summary(const VerdictTally& tally) {
  std::string line = "Solutions: " + std::to_string(tally.read) + " read, " +
                     std::to_string(tally.shortest) + " shortest, " + std::to_string(tally.longer) +
                     " longer, " + std::to_string(tally.not_solving) + " not solving, " +
                     std::to_string(tally.illegal) + " illegal";
  if (tally.not_at_tag > 0) line += ", " + std::to_string(tally.not_at_tag) + " not at their tag";
  const long unreadable = tally.unreadable_moves + tally.unreadable_lines;
  if (unreadable > 0) line += ", " + std::to_string(unreadable) + " unreadable";
  return line + "\n";
}
