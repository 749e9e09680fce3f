// The distance table of a small size for a run: loaded from the folder of the pattern tables
// (tables/pattern_source.h: --table-dir, else $PUZZLES_TABLE_DIR, $XDG_CACHE_HOME/puzzles,
// $HOME/.cache/puzzles), else built once by the breadth-first search on the caller's threads
// and kept there.
//
// Only tables of at least DistanceRequest::keep_from boards are kept (by default the sizes of
// twelve squares, 239,500,800 boards, about 13 s to build on two cores); the others build in a
// fraction of a second and are built for each run. A kept file is "distance-RxC.tbl" for the
// canonical size (small/distance_table.h: 4x3 is served by the file of 3x4), in the format of
// tables/table_file.h (magic "PZLDIST\n", shape the rows, detail the columns), checked before
// use: a damaged one is rebuilt with one line on stderr. A build holds the folder's lock
// "distance.lock" (tables/table_folder.h), so two processes that need the same table at once
// build it once. A table that cannot be kept (no folder, no room, no permission) is still used
// for the run, with one line saying so.
//
// Memory is judged up front, by the run's memory budget (budget/memory_budget.h): when the
// table's cells do not fit it beside the run's other needs, nothing is read or built and the
// refusal gives the budget's figures.
//
// Nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "small/distance_table.h"
#include "tables/table_file.h"
#include "tables/table_fit.h"

// Tables of this many boards or more are kept on disk.
inline constexpr uint64_t kKeptTableBoards = uint64_t{1} << 24;

// Bumped whenever the cells of a table built change meaning, so that older files are rebuilt.
inline constexpr uint32_t kDistanceFileVersion = 1;

struct DistanceRequest {
  BoardSize size;         // either orientation
  std::string dir;        // the folder an option names; "" for the default
  bool progress = false;  // build progress on stderr (tables/build_report.h)
  std::string program;    // the prefix of every message, e.g. "puzzles"
  // The run's memory budget, which the caller's decisions stood on; null: the process's now.
  const MemoryBudget* budget = nullptr;
  Footprint beside;                       // what the run takes besides the table, in that budget
  uint64_t keep_from = kKeptTableBoards;  // the least boards of a table that is kept
};

// The file name of the table of `size`'s canonical size, e.g. "distance-3x4.tbl".
std::string distance_file_name(BoardSize size);

// The header fields a sound file of `size`'s table has.
TableFileKind distance_file_kind(BoardSize size);

// What the table of `size` takes, loaded or built alike: its cells (whole huge pages), and a
// huge page more of data and address space while the block is aligned.
Footprint distance_table_footprint(BoardSize size);

// What a run that gets a table takes beside it, in its memory budget: the libraries' start, and
// for each of `threads` threads past the first its reserved stack and the little it touches
// (budget/figures.h), as vask counts its own threads.
Footprint distance_run_beside(int threads);

// The most threads, from `wanted` down to 1, that fit beside the table of `size` and `more` (what
// the run takes besides, whatever its threads) in `budget`.
int distance_run_threads(const MemoryBudget& budget, BoardSize size, int wanted,
                         const Footprint& more = {});

// The most threads, from `wanted` down to 1, that fit in the process's memory budget now, each
// past the first taking what distance_run_beside counts for it: the threads of the work a run
// does once it holds its table.
int threads_beside_table(int wanted);

// Estimated wall seconds of building the table of `size` on `threads` threads.
double distance_build_seconds(BoardSize size, int threads);

// The table of request.size, or null with *refusal set to one line without the program's name:
// "not enough memory for the 3x4 distance table: it needs about ... (the data limit)" with the
// budget's figures (budget/memory_budget.h: shortfall_text), up front (*up_front true), or
// "memory ran out while building the 3x4 distance table" (false).
std::unique_ptr<const DistanceTable> obtain_distance_table(const DistanceRequest& request,
                                                           std::string* refusal,
                                                           bool* up_front = nullptr);
