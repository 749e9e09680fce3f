// Scratch files of the tests: temporary directories removed when the test program ends, and
// whole-file reads.
#pragma once

#include <string>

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
