// What the tests of the solver's folders share: pattern tables built once per build tree and loaded by
// every test program after (never in the user's cache), and Korf's 100 instances.
#pragma once

#include <string>
#include <vector>

#include "tables/pattern_tables.h"

// The folder of the tests' tables: $PUZZLES_TEST_TABLE_DIR (which ctest sets to the build tree's
// folder), else a fresh temporary folder that goes when the test program ends.
const std::string& test_table_dir();

// The tables of `split`, kept in $PUZZLES_TEST_TABLE_DIR (which ctest sets to the build tree's
// folder, its lock making one process build them), else in a fresh temporary folder that goes
// when the test program ends (support/files.h).
const PatternTables& tables_of(PatternSplit split);

struct KorfInstance {
  int number;
  std::string board;
  int length;
};

// Korf (1985), "Depth-first iterative-deepening": 100 random instances with their optimal
// lengths, in this project's notation (tests/data/korf100.txt).
const std::vector<KorfInstance>& korf_instances();
