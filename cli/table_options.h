// The options both programs share for the optimal solver's bound:
//   --tables 7-8|6-6-3|5-5-5|none   the bound to use, whatever the job (none: Manhattan distance
//                                   and linear conflicts); by default $PUZZLES_TABLES, which
//                                   forces the same way, else the one the job repays
//                                   (bounds/table_decision.h)
//   --table-dir DIR                 where the tables are kept (tables/pattern_source.h)
// Both, and the variables they default to, are resolved once, when the options are read
// (resolve_table_options). A $PUZZLES_TABLES that names no bound is kept as a problem that only
// a run that uses the bound reports, so that it troubles no other run; --tables, when given,
// wins and the variable is not read.
//
// Nothing here fails unless marked.
#pragma once

#include <memory>
#include <string>

#include "budget/footprint.h"
#include "budget/memory_budget.h"
#include "tables/pattern_source.h"
#include "tables/table_fit.h"

struct TableOptions {
  bool forced = false;                     // --tables given (or $PUZZLES_TABLES read): use it
  bool use = true;                         // false for --tables none
  PatternSplit split = PatternSplit::k78;  // --tables
  std::string dir;                         // --table-dir, else the default folder ("": none)
  std::string problem;  // a $PUZZLES_TABLES that names no bound: the line that says so
};

// Reads the value of --tables into *options (forced from then on); false for a value that
// names no bound.
bool parse_table_choice(const std::string& text, TableOptions* options);

// Resolves what the options leave to the environment, once: when --tables was not given,
// $PUZZLES_TABLES (set and not empty) as if it had been, or the problem of a value that names no
// bound ("PUZZLES_TABLES needs 7-8, 6-6-3, 5-5-5 or none, not 'X'", without the program's
// name); and without --table-dir, the default folder (tables/pattern_source.h).
void resolve_table_options(TableOptions* options);

// The bound the options force: std::nullopt for none (only meaningful when options.forced).
Bound forced_bound(const TableOptions& options);

// The request for the tables of `split` from the options' folder, for `program` on `threads`
// threads (progress on a terminal unless `quiet`), counted in `budget` (null: the process's
// now) beside `beside`.
TableRequest table_request(PatternSplit split, const TableOptions& options, const char* program,
                           int threads, bool quiet, const MemoryBudget* budget,
                           const Footprint& beside);

// The tables of `bound` as table_request asks for them, or null for the plain bound or when no
// tables could be had (which obtain_pattern_tables has then said on stderr).
std::unique_ptr<const PatternTables> tables_of_bound(const Bound& bound,
                                                     const TableOptions& options,
                                                     const char* program, int threads, bool quiet,
                                                     const MemoryBudget* budget,
                                                     const Footprint& beside);
