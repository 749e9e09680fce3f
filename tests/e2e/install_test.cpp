// make install's files, installed from this build tree into a scratch prefix with cmake
// --install: the programs, their manual pages, and Korf's 100 in a form that the installed vask
// reads as it is (--optimal) and with a solution's moves after each line (--check), each
// instance at its published length.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/program_run.h"
#include "tables/pattern_source.h"

namespace {

// The prefix the build tree was installed into, once for the test program ("" on failure).
const std::string& installed_prefix() {
  static const std::string prefix = [] {
    const std::string dir = new_temp_dir();
    const ProgramRun run =
        run_program(PUZZLES_CMAKE, {"--install", PUZZLES_BUILD_DIR, "--prefix", dir}, "", {});
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    return run.status == 0 ? dir : std::string();
  }();
  return prefix;
}

std::string installed_vask() {
  return installed_prefix() + "/bin/vask";
}

std::string korf_file() {
  return installed_prefix() + "/share/puzzles/korf100.txt";
}

struct Published {
  std::string numbers;  // the sixteen numbers, single spaces
  int length;
};

// Korf's 100 as published, in instance order (tests/data/korf100.txt).
std::vector<Published> published() {
  std::ifstream in(std::string(PUZZLES_TEST_DATA_DIR) + "/korf100.txt");
  std::vector<Published> list;
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line[0] == '#') continue;
    std::istringstream fields(line);
    std::string number, board, value;
    Published p;
    fields >> number >> board >> p.length;
    while (fields >> value)
      p.numbers += (p.numbers.empty() ? "" : " ") + value;
    list.push_back(p);
  }
  return list;
}

bool executable(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR) != 0;
}

TEST(Install, PutsTheProgramsTheirPagesAndKorfsHundred) {
  ASSERT_FALSE(installed_prefix().empty());
  EXPECT_TRUE(executable(installed_prefix() + "/bin/puzzles"));
  EXPECT_TRUE(executable(installed_vask()));
  for (const char* page : {"/share/man/man1/puzzles.1", "/share/man/man1/vask.1"})
    EXPECT_NE(file_content(installed_prefix() + page).find(".SH SYNOPSIS"), std::string::npos)
        << page;

  // Line N is instance N: its published numbers and length; notes only after the hundred.
  const std::vector<std::string> lines = lines_of(file_content(korf_file()));
  const std::vector<Published> korf = published();
  ASSERT_EQ(korf.size(), 100u);
  ASSERT_GE(lines.size(), 100u);
  for (size_t k = 0; k < korf.size(); ++k)
    EXPECT_EQ(lines[k], korf[k].numbers + " " + std::to_string(korf[k].length)) << "line " << k + 1;
  for (size_t k = korf.size(); k < lines.size(); ++k)
    EXPECT_EQ(lines[k].rfind('#', 0), 0u) << lines[k];

  // The instances of at most 46 moves, solved by the installed vask; their moves pasted after
  // their lines (in the numeric form's frame, as --format numbers writes them) check out as
  // shortest, and one move short as not.
  std::string picked;
  for (size_t k = 0; k < korf.size(); ++k)
    if (korf[k].length <= 46) picked += lines[k] + "\n";
  const ProgramRun solved =
      run_program(installed_vask(), {"--optimal", "--format", "numbers"}, picked, {});
  EXPECT_EQ(solved.status, 0) << solved.err;
  const std::vector<std::string> picked_lines = lines_of(picked);
  const std::vector<std::string> solutions = lines_of(solved.out);
  ASSERT_EQ(solutions.size(), picked_lines.size());
  ASSERT_GE(solutions.size(), 5u);
  std::string right, short_by_one;
  for (size_t k = 0; k < solutions.size(); ++k) {
    const std::string moves = solutions[k].substr(solutions[k].rfind(' ') + 1);
    right += picked_lines[k] + " " + moves + "\n";
    short_by_one += picked_lines[k] + " " + moves.substr(1) + "\n";
  }
  const ProgramRun checked = run_program(installed_vask(), {"--check"}, right, {});
  EXPECT_EQ(checked.status, 0) << checked.out << checked.err;
  const std::string n = std::to_string(solutions.size());
  EXPECT_NE(checked.out.find("Solutions: " + n + " read, " + n + " shortest,"), std::string::npos)
      << checked.out;
  const ProgramRun wrong = run_program(installed_vask(), {"--check", "-q"}, short_by_one, {});
  EXPECT_EQ(wrong.status, 4) << wrong.out << wrong.err;
  EXPECT_NE(wrong.out.find(", 0 shortest,"), std::string::npos) << wrong.out;
}

// All 100 on the 7-8 tables of the test table folder (built there by the tests of optimal/; in
// the plain builds only, as there).
TEST(Install, KorfsHundredAllAtTheirTag) {
#ifdef PUZZLES_SANITIZED
  GTEST_SKIP() << "the 7-8 tables are built in the plain builds only";
#endif
  if (!pattern_tables_kept(PatternSplit::k78, PUZZLES_TEST_TABLE_DIR))
    GTEST_SKIP() << "the 7-8 tables are not in " << PUZZLES_TEST_TABLE_DIR << " yet";
  ASSERT_FALSE(installed_prefix().empty());
  const ProgramRun run =
      run_program(installed_vask(), {"--optimal", "--tables", "7-8", korf_file()}, "", {});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::vector<std::string> lines = lines_of(run.out);
  ASSERT_EQ(lines.size(), 101u) << run.out;
  EXPECT_EQ(lines.back(), "Records: 100 read, 100 at their tag, 0 closer, 0 farther");
}

}  // namespace
