// Pattern tables for the tests of optimal/: built once per build tree and loaded by every test
// program after, never in the user's cache.
#pragma once

#include <string>

#include "optimal/pattern_tables.h"

// A fresh folder under /tmp ("" when none can be made).
std::string temp_dir();

// The tables of `split`, kept in $PUZZLES_TEST_TABLE_DIR (which ctest sets to the build tree's
// folder, its lock making one process build them), else in a fresh temporary folder.
const PatternTables& tables_of(PatternSplit split);
