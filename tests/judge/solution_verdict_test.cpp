// The verdict on a solution: the first count it fails, in the order illegal, not solving,
// longer, not at its tag; its words; the tally and its summary; the status a tally calls for.
#include "judge/solution_verdict.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Builds the facts of a readable solution. `first_illegal` counts moves from 1, and 0 means that
// none was illegal; the letter is 'L' for an illegal move whatever its place, which is why the
// texts expected below say "(L)".
SolutionFacts facts(int length, int first_illegal, bool solves, int shortest, bool has_tag = false,
                    int tag = 0) {
  SolutionFacts f;
  f.replay = Replay{length, first_illegal, first_illegal > 0 ? 'L' : '\0', solves};
  f.shortest = shortest;
  f.has_tag = has_tag;
  f.tag = tag;
  return f;
}

struct Case {
  const char* name;
  SolutionFacts facts;
  Verdict verdict;
  const char* text;
};

TEST(SolutionVerdict, TheFirstCountFailedDecides) {
  // These facts would fail other counts too: they do not solve, and the tag 30 is neither the
  // length 0 nor the shortest 22. The case passes only if readability is decided before anything
  // the replay holds.
  SolutionFacts unreadable = facts(0, 0, false, 22, true, 30);
  unreadable.readable = false;
  unreadable.problem = "'X' at character 4 is not a move";
  // Rows that fail two counts pin the order. With 24 moves, shortest 22 and tag 30 the verdict is
  // longer, not off its tag; with move 3 illegal it is illegal, though the goal is missed as well.
  // The rows of 1 and 23 moves hold the singular "1 move".
  const Case cases[] = {
      {"shortest", facts(22, 0, true, 22), Verdict::kShortest, "22 moves: shortest"},
      {"shortest at its tag", facts(22, 0, true, 22, true, 22), Verdict::kShortest,
       "22 moves: shortest"},
      {"one move", facts(1, 0, true, 1), Verdict::kShortest, "1 move: shortest"},
      {"longer", facts(24, 0, true, 22), Verdict::kLonger,
       "24 moves: solves, 2 moves longer than the shortest (22)"},
      {"one longer", facts(23, 0, true, 22), Verdict::kLonger,
       "23 moves: solves, 1 move longer than the shortest (22)"},
      {"longer, off its tag too", facts(24, 0, true, 22, true, 30), Verdict::kLonger,
       "24 moves: solves, 2 moves longer than the shortest (22)"},
      {"not solving", facts(20, 0, false, 22), Verdict::kNotSolving,
       "20 moves: legal, does not reach the goal (shortest 22)"},
      {"illegal beats the rest", facts(22, 3, false, 22, true, 30), Verdict::kIllegal,
       "22 moves: move 3 (L) is not legal (shortest 22)"},
      {"off its tag", facts(22, 0, true, 22, true, 30), Verdict::kNotAtTag,
       "22 moves: not at its tag (shortest 22)"},
      {"unreadable", unreadable, Verdict::kUnreadable,
       "unreadable moves: 'X' at character 4 is not a move (shortest 22)"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(verdict_of(c.facts), c.verdict) << c.name;
    EXPECT_EQ(verdict_text(c.facts), c.text) << c.name;
  }
}

TEST(SolutionVerdict, JsonKeysSayWhatTheReplayShowed) {
  // The tag 30 leaves no trace here: `optimal` is true for the same facts whose verdict above is
  // `kNotAtTag`.
  EXPECT_EQ(verdict_json(facts(22, 0, true, 22, true, 30)),
            "\"legal\":true,\"first_illegal\":null,\"solves\":true,\"length\":22,\"shortest\":22,"
            "\"optimal\":true");
  // A length equal to the shortest is not enough for `optimal`; the moves must also be legal and
  // solve.
  EXPECT_EQ(verdict_json(facts(22, 3, false, 22)),
            "\"legal\":false,\"first_illegal\":3,\"solves\":false,\"length\":22,\"shortest\":22,"
            "\"optimal\":false");
  // What a replay would have shown becomes null, even the length given as 0, while `shortest`
  // stays known and `optimal` is false, not null.
  SolutionFacts unreadable = facts(0, 0, false, 5);
  unreadable.readable = false;
  EXPECT_EQ(verdict_json(unreadable),
            "\"legal\":null,\"first_illegal\":null,\"solves\":null,\"length\":null,\"shortest\":5,"
            "\"optimal\":false");
}

// The summary keeps its five counts, adds the others only when there are any, and every line
// counted is counted once.
TEST(SolutionVerdict, TallyAndSummary) {
  VerdictTally tally;
  EXPECT_EQ(solutions_summary(tally),
            "Solutions: 0 read, 0 shortest, 0 longer, 0 not solving, 0 illegal\n");
  EXPECT_FALSE(any_wrong(tally));
  for (const Verdict v : {Verdict::kShortest, Verdict::kShortest, Verdict::kLonger,
                          Verdict::kNotSolving, Verdict::kIllegal})
    count_verdict(v, &tally);
  EXPECT_EQ(solutions_summary(tally),
            "Solutions: 5 read, 2 shortest, 1 longer, 1 not solving, 1 illegal\n");
  EXPECT_TRUE(any_wrong(tally));

  VerdictTally tags;
  // Checked before the unreadable ones are added, so that the wrong tag alone has to make the
  // tally wrong.
  count_verdict(Verdict::kNotAtTag, &tags);
  EXPECT_TRUE(any_wrong(tags)) << "a wrong tag is a wrong answer";
  count_unreadable_line(&tags);
  count_verdict(Verdict::kUnreadable, &tags);
  EXPECT_EQ(solutions_summary(tags),
            "Solutions: 3 read, 0 shortest, 0 longer, 0 not solving, 0 illegal, 1 not at their "
            "tag, 2 unreadable\n");

  // The summary adds both unreadable kinds into one number (1 + 1 = 2 above), but `any_wrong`
  // tells them apart, so the tally must keep them separately.
  VerdictTally lines_only;
  count_unreadable_line(&lines_only);
  EXPECT_FALSE(any_wrong(lines_only)) << "a line without a board has no solution to be wrong";
  VerdictTally moves_only;
  count_verdict(Verdict::kUnreadable, &moves_only);
  EXPECT_TRUE(any_wrong(moves_only)) << "moves that are not moves are a wrong answer";
}

}  // namespace
