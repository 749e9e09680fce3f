// vask --check: someone else's moves for a board, replayed on it and judged against a shortest
// solution (judge/solution_verdict.h), one line per input line.
//
// The moves come read by vask/check_lines.h: the blank's moves in our frame, with each move's
// letter as written. The lines, in input order:
//   records (text)  "LABEL: BOARD[ Level_N]: VERDICT" for a solution, VERDICT the verdict's text
//                   form, and "LABEL: unreadable: REASON" for a line whose board could not be
//                   read; LABEL is "line N" ("FILE: line N" with several inputs)
//   json            {"board":B,"moves":M,"legal":..,"first_illegal":..,"solves":..,"length":L,
//                    "shortest":S,"optimal":..,"line":N,"file":F,"input":I,"tag":T,
//                    "verdict":V,"reason":R}
// where BOARD and B are the board in this project's notation, M the moves as written, N the
// line's number in its input, F that input as given (only with several inputs), I the board as
// the line wrote it, T the tag or null, V the verdict's name and R why the line or its moves could
// not be read (null when they could). For an unreadable line B, M and the verdict's keys are
// null and optimal false.
//
// Nothing here fails; memory running out throws.
#pragma once

#include <string>

#include "cli/output_format.h"
#include "engine/packed_board.h"
#include "judge/move_text.h"
#include "judge/solution_verdict.h"
#include "small/board_size.h"
#include "vask/batch_inputs.h"

// Replays the blank's moves of `reading` (in our frame) on `board`: the length, the first move
// that takes the blank off the board (with its letter as written) and whether the goal is
// reached.
Replay replay_solution(PackedBoard board, const MoveReading& reading);

// The facts of `item`'s solution (a record read with its moves) against `shortest`.
SolutionFacts solution_facts(const BatchItem& item, int shortest);

// The line of `item` in `format` (kRecords or kJson), with its line feed: a record with the facts
// of its solution, or a bad line (facts null).
std::string check_line(const BatchItem& item, const SolutionFacts* facts, OutputFormat format);

// True when the moves of a wrong solution, every one turned to its opposite, would be shortest
// (judge/reading_hint.h).
bool right_when_turned(const BatchItem& item, const SolutionFacts& facts);

// The same three for a board of `size` (4x4 as above, or a small size: small/small_board.h),
// whose notation item.board is in.
Replay replay_solution(const std::string& board, BoardSize size, const MoveReading& reading);
SolutionFacts solution_facts(const BatchItem& item, int shortest, BoardSize size);
bool right_when_turned(const BatchItem& item, const SolutionFacts& facts, BoardSize size);

// The same as the last, for the blank's moves `reading` (in our frame) on `board` of `size`,
// judged `facts`, wherever they were read from.
bool right_when_turned(const std::string& board, BoardSize size, const MoveReading& reading,
                       const SolutionFacts& facts);
