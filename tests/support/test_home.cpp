// Every test program runs in an environment of its own, set before its first test and
// inherited by whatever a test starts, however it starts it (run_program, fork and exec,
// system(3), script(1), a tmux server): HOME and XDG_CACHE_HOME name an empty folder inside the
// program's scratch folder (support/files.h), removed with it, so that no test and no program
// a test starts reads or writes the user's home or cache, whatever they hold. In the programs
// that start puzzles and vask, PUZZLES_TABLE_DIR and PUZZLES_TABLES name the build tree's test
// tables and the small 5-5-5 split made there before the tests; a test that wants another
// folder or split says so with --table-dir and --tables, or in RunOptions::environment.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <string>

#include "support/files.h"

namespace {

class TestHome : public testing::Environment {
 public:
  void SetUp() override {
    const std::string home = new_temp_dir();
    ASSERT_FALSE(home.empty()) << "no scratch folder for the tests' home";
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
#ifdef PUZZLES_TEST_TABLE_DIR
    setenv("PUZZLES_TABLE_DIR", PUZZLES_TEST_TABLE_DIR, 1);
    setenv("PUZZLES_TABLES", "5-5-5", 1);
#endif
  }
};

testing::Environment* const registered = testing::AddGlobalTestEnvironment(new TestHome);

}  // namespace
