// Exit statuses of puzzles and vask (docs/memory.md lists them). They live in the lowest layer so
// that every layer that ends the process, the engine's board check included, names the same one.
#pragma once

inline constexpr int kExitOk = 0;            // a complete run; vask: every board solved
inline constexpr int kExitFileError = 1;     // Puzzles.dat could not be opened or written
inline constexpr int kExitIoError = 1;       // vask: standard input or output failed
inline constexpr int kExitUsage = 2;         // bad command line; vask: bad board or record line
inline constexpr int kExitOutOfMemory = 3;   // memory ran out; the run ended early
inline constexpr int kExitBoardError = 4;    // a board without a blank reached the search
inline constexpr int kExitNoConnection = 5;  // vask: the solve found no connection
inline constexpr int kExitTooBig = 6;        // puzzles --exact: not enough memory or disk, refused
// vask --check: a solution is not legal, does not reach the goal or is not shortest. It shares 4
// with kExitBoardError, which only the bidirectional search raises, and --check never runs it.
inline constexpr int kExitWrongSolution = 4;
