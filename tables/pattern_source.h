// Pattern tables for a run: loaded from the cache folder, else built once and kept there.
//
// The folder is, in this order: the one the caller names (an option), $PUZZLES_TABLE_DIR,
// $XDG_CACHE_HOME/puzzles, $HOME/.cache/puzzles. A table is loaded only when its file checks
// out (tables/pattern_file.h); a damaged one is rebuilt with one line on stderr. Builds run on
// the caller's threads and hold an exclusive lock on the folder's "pattern.lock", so two
// processes that need the same tables at once build them once: the second waits, then loads
// what the first kept. Files are replaced whole, so a reader never sees half a table.
//
// Where the 7-8 tables cannot be had, the 6-6-3 tables stand in, and where those cannot be had
// either, the caller is left with Manhattan distance and linear conflicts (tables/table_fit.h),
// in one line on stderr: up front, when what they need to load or build does not fit what the
// machine's memory and the process's data and address-space limits leave beside what the run
// needs besides (TableRequest::beside); later, when an allocation fails after all. A table that
// cannot be kept (no folder, no room, no permission) is still used for the run, with one line
// saying so. The answers of the solver never depend on which bound it gets.
//
// Nothing here throws.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "tables/pattern_tables.h"
#include "tables/table_fit.h"

struct TableRequest {
  PatternSplit split = PatternSplit::k78;
  std::string dir;           // the folder named by an option; "" for the default
  int threads = 1;           // threads that build; the caller's task arena must allow them
  bool progress = false;     // build progress on stderr (a line every 10 s when not a terminal)
  std::string program = "";  // the prefix of every message, e.g. "vask"
  TableNeed beside;          // what the run needs besides the tables, kept free of them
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

// The memory the tables of `split` take once loaded, in bytes (their cells, whole huge pages
// for a large table: tables/huge_pages.h).
uint64_t table_bytes(PatternSplit split);

// The peak memory of building the tables of `split`, in bytes: the largest group's working
// state with every table already made.
uint64_t table_build_bytes(PatternSplit split);

// Estimated wall seconds of building the tables of `split` on `threads` threads, measured on
// the 15-core AMD EPYC of the README on one and two threads.
double table_build_seconds(PatternSplit split, int threads);

// What the tables of `split` take with their files in `dir` ("" for none): a load when every
// file is kept there (table_bytes), else a build (table_build_bytes; data and address space
// 1/8 more for the allocator's blocks around the working state).
TableNeed table_need(PatternSplit split, const std::string& dir);

// A request to strongest_table_fit for `asked`, with the need of every split whose files are in
// `dir`; the caller sets the threads and the room.
TableFitRequest table_fit_request(PatternSplit asked, const std::string& dir);

// What the process has left now, in each kind, less `beside`: the machine's available memory
// (engine/memory_probe.h), and what the data and address-space limits leave (no limit: none).
TableRoom room_left(const TableNeed& beside);

// The line, without the program's name, that says the tables of `from` do not fit in `room`
// and `to` stands in (std::nullopt: Manhattan distance and linear conflicts).
std::string step_down_line(PatternSplit from, std::optional<PatternSplit> to,
                           const TableRoom& room);

// The split named `name` ("7-8", "6-6-3" or "5-5-5"); false for another name.
bool parse_split(const std::string& name, PatternSplit* split);
