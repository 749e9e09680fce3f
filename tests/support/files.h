// Scratch files of the tests: temporary directories removed when the test program ends,
// whole-file reads, patches, and the damages every kept table file can suffer.
#pragma once

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

// A new empty directory under $TMPDIR (else /tmp), in the test program's own scratch folder
// ("" when none can be made). The folder is removed, with what it holds, when the test program
// ends, unless PUZZLES_KEEP_TEST_DIRS is set; the directories of a death test's child are made
// in it too, so that they go with it.
std::string new_temp_dir();

// Writes `bytes` over a file's content at `offset`; false when it cannot be opened or written.
bool patch_file(const std::string& path, long offset, const std::string& bytes);

// The whole content of a file ("" when it cannot be read).
std::string file_content(const std::string& path);

// For a death test's child: works in `dir`, sends standard output to dir/screen.txt and reads
// keys from an empty input. Aborts the child when `dir` cannot be entered.
void enter_child_sandbox(const std::string& dir);

// Damage done to a kept table's file (tables/table_file.h), for the tests that every kind of
// kept table is found out when damaged, rebuilt and never used: the damages any such file can
// suffer, to which each test adds those of its own kind.
struct FileDamage {
  const char* name;
  void (*apply)(const std::string& path, const std::string& dir);  // the file, its folder
};

// A cell flipped, the file cut short or emptied, another format version, and names that are no
// file (a FIFO, which must be read without waiting for a writer, and a link to a device). Inline
// here, so that only the test programs that use them hold them.
inline const std::vector<FileDamage>& common_file_damages() {
  static const std::vector<FileDamage> damages = {
      {"CellFlipped", [](const std::string& p,
                         const std::string&) { ASSERT_TRUE(patch_file(p, 64 + 4000, "\x5a")); }},
      {"Truncated", [](const std::string& p,
                       const std::string&) { ASSERT_EQ(truncate(p.c_str(), 64 + 99), 0); }},
      {"Empty",
       [](const std::string& p, const std::string&) { ASSERT_EQ(truncate(p.c_str(), 0), 0); }},
      {"OtherVersion",
       [](const std::string& p, const std::string&) {
         ASSERT_TRUE(patch_file(p, 8, std::string("\x07\0\0\0", 4)));
       }},
      {"Fifo",
       [](const std::string& p, const std::string&) {
         ASSERT_EQ(std::remove(p.c_str()), 0);
         ASSERT_EQ(mkfifo(p.c_str(), 0600), 0);
       }},
      {"LinkToADevice",
       [](const std::string& p, const std::string&) {
         ASSERT_EQ(std::remove(p.c_str()), 0);
         ASSERT_EQ(symlink("/dev/zero", p.c_str()), 0);
       }},
  };
  return damages;
}

// `own` after the common damages.
inline std::vector<FileDamage> file_damages_with(const std::vector<FileDamage>& own) {
  std::vector<FileDamage> all = common_file_damages();
  all.insert(all.end(), own.begin(), own.end());
  return all;
}
