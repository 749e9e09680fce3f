// The options both programs share for the optimal solver's bound:
//   --tables 7-8|6-6-3|5-5-5|none   the pattern tables to use (none: Manhattan distance and
//                                   linear conflicts); by default $PUZZLES_TABLES, else 7-8
//   --table-dir DIR                 where the tables are kept (optimal/pattern_source.h)
//
// Nothing here fails unless marked.
#pragma once

#include <memory>
#include <string>

#include "optimal/pattern_source.h"

struct TableOptions {
  bool use = true;                         // false for --tables none
  PatternSplit split = PatternSplit::k78;  // --tables
  std::string dir;                         // --table-dir; "" for the default folder
};

// Reads the value of --tables into *options; false for a value that names no split.
bool parse_table_choice(const std::string& text, TableOptions* options);

// Reads $PUZZLES_TABLES, when it is set and not empty, into *options as the default of
// --tables; false (and *options untouched) for a value that names no split.
bool table_choice_from_environment(TableOptions* options);

// The tables the options ask for, obtained for `program` on `threads` threads (progress on a
// terminal unless `quiet`), or null for --tables none or when no tables could be had (which
// obtain_pattern_tables has then said on stderr).
std::unique_ptr<const PatternTables> tables_for_run(const TableOptions& options,
                                                    const char* program, int threads, bool quiet);
