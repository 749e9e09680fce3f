// Where the tables are kept: the folder from the option and the variables in their order.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "tables/pattern_source.h"

namespace {

// Sets (or, for null, unsets) an environment variable for the life of the object.
class ScopedVariable {
 public:
  ScopedVariable(const char* name, const char* value) : name_(name) {
    if (const char* was = std::getenv(name)) was_ = was;
    if (value != nullptr)
      setenv(name, value, 1);
    else
      unsetenv(name);
  }
  ~ScopedVariable() {
    if (was_)
      setenv(name_, was_->c_str(), 1);
    else
      unsetenv(name_);
  }
  ScopedVariable(const ScopedVariable&) = delete;
  ScopedVariable& operator=(const ScopedVariable&) = delete;

 private:
  const char* name_;
  std::optional<std::string> was_;
};

TEST(TableFolder, OptionThenTableDirThenCacheHomeThenHome) {
  ScopedVariable table_dir_variable("PUZZLES_TABLE_DIR", "/t");
  ScopedVariable cache_home("XDG_CACHE_HOME", "/x");
  ScopedVariable home("HOME", "/h");
  TableRequest request;
  EXPECT_EQ(table_dir(request), "/t");
  request.dir = "/option";
  EXPECT_EQ(table_dir(request), "/option");
  {
    ScopedVariable unset("PUZZLES_TABLE_DIR", nullptr);
    EXPECT_EQ(default_table_dir(), "/x/puzzles");
    ScopedVariable empty("PUZZLES_TABLE_DIR", "");
    EXPECT_EQ(default_table_dir(), "/x/puzzles");
    {
      ScopedVariable relative("XDG_CACHE_HOME", "x");  // not absolute: ignored
      EXPECT_EQ(default_table_dir(), "/h/.cache/puzzles");
    }
    ScopedVariable no_cache_home("XDG_CACHE_HOME", nullptr);
    EXPECT_EQ(default_table_dir(), "/h/.cache/puzzles");
    ScopedVariable no_home("HOME", nullptr);
    EXPECT_EQ(default_table_dir(), "");
  }
}

}  // namespace
