// Pattern tables for a run: loaded from the cache folder, else built once and kept there.
//
// The folder is, in this order: the one the caller names (an option), $PUZZLES_TABLE_DIR,
// $XDG_CACHE_HOME/puzzles, $HOME/.cache/puzzles. A table is loaded only when its file checks
// out (tables/pattern_file.h); a damaged one is rebuilt with one line on stderr. Builds run on
// the caller's threads and hold an exclusive lock on the folder's "pattern.lock", so two
// processes that need the same tables at once build them once: the second waits, then loads
// what the first kept. Files are replaced whole, so a reader never sees half a table.
//
// Where the tables asked for cannot be had, the 6-6-3 tables stand in, and where those cannot be
// had either, the caller is left with Manhattan distance and linear conflicts (tables/table_fit.h),
// in one line on stderr: up front, when what they need to load or build does not fit the run's
// memory budget (budget/memory_budget.h) beside what the run takes besides (TableRequest::beside),
// the line gives the figures that were compared; later, when an allocation fails after all, or a
// kept file turns out damaged and its rebuild does not fit. A table that cannot be kept (no
// folder, no room, no permission) is still used for the run, with one line saying so; a folder
// that cannot be written at all gets one line for the whole split. The answers of the solver never
// depend on which bound it gets.
//
// Nothing here throws.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "budget/footprint.h"
#include "budget/memory_budget.h"
#include "tables/pattern_tables.h"
#include "tables/table_fit.h"

struct TableRequest {
  PatternSplit split = PatternSplit::k78;
  std::string dir;           // the folder named by an option; "" for the default
  int threads = 1;           // threads that build; the caller's task arena must allow them
  bool progress = false;     // build progress on stderr (a line every 10 s when not a terminal)
  std::string program = "";  // the prefix of every message, e.g. "vask"
  // The run's memory budget, which the caller's decisions stood on; null: the process's now.
  const MemoryBudget* budget = nullptr;
  Footprint beside;           // what the run takes besides the tables, counted in that budget
  bool may_step_down = true;  // false: the split asked for or nothing, without a line
  // When set and true, a build under way stops (tables/pattern_tables.h: BuildCancelled) and the
  // request gives nothing: the files of the split it kept before the stop are taken back (those
  // kept before the request stay), and a build it announced gets one line saying it was stopped.
  const std::atomic<bool>* cancel = nullptr;
};

// The folder tables are kept in when no option names one (see above); "" when none of the
// variables is set.
std::string default_table_dir();

// The folder of `request`: its own, else the default.
std::string table_dir(const TableRequest& request);

// The tables of request.split, or a smaller split, or null: see above.
std::unique_ptr<const PatternTables> obtain_pattern_tables(const TableRequest& request);

// True when every table of `split` is in `dir` with the size it must have (not yet checked
// further), so that obtaining them is a load, not a build.
bool pattern_tables_kept(PatternSplit split, const std::string& dir);

// Which splits `dir` keeps (pattern_tables_kept), by strength; the plain bound counts as kept.
KeptSplits kept_splits(const std::string& dir);

// Estimated wall seconds of building the tables of `split` on `threads` threads, from the
// thread-seconds of each group's build (budget/figures.h) over the threads the cores let run.
double table_build_seconds(PatternSplit split, int threads);

// The line, without the program's name, that says the tables of `from` are not had and `to`
// stands in (std::nullopt: Manhattan distance and linear conflicts): with the figures of `why`
// when the budget said so ahead (`kept`: loading them, else building them), else that memory ran
// out while getting them.
std::string step_down_line(PatternSplit from, bool kept, Bound to,
                           const std::optional<Shortfall>& why);

// The split named `name` ("7-8", "6-6-3" or "5-5-5"); false for another name.
bool parse_split(const std::string& name, PatternSplit* split);
