// The verdict on one solution, from what replaying its moves showed and the board's shortest
// length; how the board was replayed (its size, its frame) is the caller's. Each verdict has a
// text form, a JSON form and a place in a tally, shared by every mode that judges solutions.
//
// A solution is judged, in this order, on: moves that could be read at all; every move legal
// (none takes the blank off the board, else the first that does); the last board the goal; its
// length against the shortest; and, when the board came with a tag (the distance it is said to
// be at), the tag against the shortest. The first count it fails is its verdict:
//
//   verdict        text (after "L moves: " for moves that were read)         name
//   kUnreadable    unreadable moves: PROBLEM (shortest S)                      unreadable
//   kIllegal       move K (X) is not legal (shortest S)                        illegal
//   kNotSolving    legal, does not reach the goal (shortest S)                 not solving
//   kLonger        solves, K moves longer than the shortest (S)                longer
//   kNotAtTag      not at its tag (shortest S)                                 not at its tag
//   kShortest      shortest                                                    shortest
//
// K of kIllegal counts the moves from 1 and X is that move's letter as written. Only kShortest
// is right. The JSON form is the keys
//   "legal":true|false,"first_illegal":K or null,"solves":true|false,"length":L,"shortest":S,
//   "optimal":true|false
// in that order (legal, solves and length null for unreadable moves), optimal being legal,
// solving and shortest whatever the tag.
//
// Nothing here fails; memory running out throws.
#pragma once

#include <string>

// What replaying a solution's moves on its board showed.
struct Replay {
  int length = 0;           // the moves read
  int first_illegal = 0;    // the first move (from 1) that takes the blank off the board; 0: none
  char illegal_letter = 0;  // that move's letter as written
  bool solves = false;      // every move legal and the last board the goal
};

enum class Verdict { kShortest, kLonger, kNotSolving, kIllegal, kNotAtTag, kUnreadable };

// One solution judged: what the caller knows, the verdict follows from it.
struct SolutionFacts {
  bool readable = true;  // false: the moves could not be read, and `replay` means nothing
  std::string problem;   // !readable: why (move_text.h's MoveReading::problem)
  Replay replay;
  int shortest = 0;      // the length of a shortest solution of the board
  bool has_tag = false;  // the board came with a tag
  int tag = 0;
};

Verdict verdict_of(const SolutionFacts& facts);

// The verdict's name, as the table above gives it ("not solving", ...).
const char* verdict_name(Verdict verdict);

// The text form: "L move(s): WORDS" for moves that were read, "unreadable moves: ..." else,
// without a line feed.
std::string verdict_text(const SolutionFacts& facts);

// The JSON form: the keys above, without braces or a comma on either side.
std::string verdict_json(const SolutionFacts& facts);

// The count of each verdict over the lines of a run, and the summary line they make. A line
// whose board could not be read at all has no solution to judge; it is counted as unreadable
// too, apart from the solutions whose moves could not be read.
struct VerdictTally {
  long read = 0;  // every line counted, each under one of the kinds below
  long shortest = 0;
  long longer = 0;
  long not_solving = 0;
  long illegal = 0;
  long not_at_tag = 0;
  long unreadable_moves = 0;
  long unreadable_lines = 0;
};

void count_verdict(Verdict verdict, VerdictTally* tally);
void count_unreadable_line(VerdictTally* tally);

// A solution was judged wrong: the moves were unreadable, illegal, not solving or longer, or
// the tag was not the shortest length.
bool any_wrong(const VerdictTally& tally);

// "Solutions: R read, A shortest, B longer, C not solving, D illegal" with
// ", T not at their tag" and ", U unreadable" after it when there are any, and a line feed.
std::string solutions_summary(const VerdictTally& tally);
