// The options both programs share for the optimal solver's bound:
//   --tables 7-8|6-6-3|5-5-5|none   the bound to use, whatever the job (none: Manhattan distance
//                                   and linear conflicts); by default $PUZZLES_TABLES, which
//                                   forces the same way, else the one the job repays
//                                   (bounds/bound_choice.h)
//   --table-dir DIR                 where the tables are kept (tables/pattern_source.h)
// $PUZZLES_TABLES is read only by a run that uses the bound, and never when --tables is given, so
// a value that names no bound troubles no other run.
//
// Nothing here fails unless marked.
#pragma once

#include <memory>
#include <string>

#include "bounds/bound_choice.h"
#include "tables/pattern_source.h"

struct TableOptions {
  bool forced = false;                     // --tables given (or $PUZZLES_TABLES read): use it
  bool use = true;                         // false for --tables none
  PatternSplit split = PatternSplit::k78;  // --tables
  std::string dir;                         // --table-dir; "" for the default folder
};

// Reads the value of --tables into *options (forced from then on); false for a value that
// names no bound.
bool parse_table_choice(const std::string& text, TableOptions* options);

// When --tables was not given, reads $PUZZLES_TABLES, when it is set and not empty, into
// *options as if it had been; false (and *options untouched) for a value that names no bound,
// with *problem set to the line that says so (without the program's name).
bool table_choice_from_environment(TableOptions* options, std::string* problem);

// The bound the options force: std::nullopt for none (only meaningful when options.forced).
Bound forced_bound(const TableOptions& options);

// The folder of the options: --table-dir, else the default (tables/pattern_source.h).
std::string table_folder(const TableOptions& options);

// The tables of `bound` from the options' folder, obtained for `program` on `threads` threads
// (progress on a terminal unless `quiet`), or null for the plain bound or when no tables could
// be had (which obtain_pattern_tables has then said on stderr).
std::unique_ptr<const PatternTables> tables_of_bound(const Bound& bound,
                                                     const TableOptions& options,
                                                     const char* program, int threads, bool quiet);

// tables_of_bound for the bound the options name (the plain one for --tables none).
std::unique_ptr<const PatternTables> tables_for_run(const TableOptions& options,
                                                    const char* program, int threads, bool quiet);
