// Progress as a person sees it on a real terminal (a tmux pane of 100x30): the progress line is
// erased before anything else is written there, whether a board of -o -, a message or the
// summary, so that every other line stands alone on its row; a finished progress line keeps
// nothing of a longer one; a line wider than the terminal stays on its row; and a batch typed at
// the terminal is told where its boards come from and is not drawn over.
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "support/program_run.h"
#include "support/terminal/tmux_pane.h"

namespace {

constexpr int kColumns = 100;
constexpr int kRows = 30;

// A run on a loaded machine of one core may take many times its usual seconds.
constexpr std::chrono::seconds kRunLimit{240};

class ProgressScreen : public testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) GTEST_SKIP() << "tmux is not installed";
    dir_ = new_temp_dir();
    ASSERT_FALSE(dir_.empty());
    pane_.emplace(dir_);
  }
  void TearDown() override { pane_.reset(); }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  // Starts `command` (an sh command line) in the pane once every byte the pane shows is also
  // kept in raw.txt, in a pane `columns` wide; when it ends, its status goes to status.txt and
  // the pane stays.
  void start(const std::string& command, int columns = kColumns) {
    std::ofstream(path("pane.sh")) << "while [ ! -e go ]; do sleep 0.02; done\n"
                                   << command << "\n"
                                   << "echo \"exit=$?\" > status.tmp; mv status.tmp status.txt\n"
                                   << "exec sleep 300\n";
    ASSERT_TRUE(pane_->start("sh " + shell_quote(path("pane.sh")), columns, kRows));
    ASSERT_EQ(pane_->tmux({"pipe-pane", "-t", "t", "cat > " + shell_quote(path("raw.txt"))}), 0);
    std::ofstream(path("go")) << "go\n";
  }

  // Waits for the command's end; its status line ("exit=N"), "" when it did not end in time.
  std::string wait_for_end() {
    const auto give_up = std::chrono::steady_clock::now() + kRunLimit;
    while (file_content(path("status.txt")).empty() && std::chrono::steady_clock::now() < give_up)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return file_content(path("status.txt"));
  }

  std::string dir_;
  std::optional<TmuxPane> pane_;
};

std::vector<std::string> rows_matching(const Screen& screen, const std::regex& pattern) {
  std::vector<std::string> rows;
  for (const std::string& row : screen) {
    if (std::regex_search(row, pattern)) rows.push_back(row);
  }
  return rows;
}

// A sample by rejection written to the terminal while its progress line runs: each board
// stands alone on its row, in the sample's order, and the last line says the time taken with
// nothing after it.
TEST_F(ProgressScreen, SampleBoardsStandAloneBesideTheProgressLine) {
  const std::vector<std::string> sample = {"--exact", "58", "--sample", "12",       "--seed",
                                           "1",       "-j", "2",        "--format", "lines"};
  std::vector<std::string> args = sample;
  args.insert(args.end(), {"-o", "-"});
  const ProgramRun piped = run_program(PUZZLES_BIN, args, "", RunOptions{});
  ASSERT_EQ(piped.status, 0) << piped.err;
  const std::vector<std::string> boards = lines_of(piped.out);
  ASSERT_EQ(boards.size(), 12u);

  std::string command = shell_quote(PUZZLES_BIN);
  for (const std::string& a : args)
    command += " " + a;
  start(command);
  ASSERT_EQ(wait_for_end(), "exit=0\n") << dump(pane_->screen());
  const Screen screen = pane_->screen();
  // The run drew its progress before its last board came, so the boards had a line to meet.
  const std::string raw = file_content(path("raw.txt"));
  ASSERT_LT(raw.find("\rsample: "), raw.find(boards.back())) << raw;

  EXPECT_EQ(rows_matching(screen, std::regex("[0-9A-F-]{16} 58")), boards) << dump(screen);
  const std::vector<std::string> progress = rows_matching(screen, std::regex("sample:"));
  ASSERT_EQ(progress.size(), 1u) << dump(screen);
  EXPECT_TRUE(
      std::regex_match(progress[0], std::regex("sample: 12 of 12 boards, [0-9]+ candidates, [0-9]+ "
                                               "candidates/s, in [0-9]+:[0-9][0-9]")))
      << dump(screen);
}

// On a terminal narrower than the progress line (an 80-column one meets the sampler's line
// once its counts grow), the line is cut to the width, so that it stays on its row: each
// redraw replaces it, and the terminal ends with one row of progress, the final line.
TEST_F(ProgressScreen, ALineWiderThanTheTerminalStaysOnItsRow) {
  constexpr int kNarrow = 40;
  // About 15 000 candidates at some 94 us each on the plain bound: a second or more, so that the
  // line is drawn a few times (twice a second) before the final one.
  const std::string command = shell_quote(PUZZLES_BIN) +
                              " --exact 40 --sample 150 --seed 1 -j 1 --tables none -o /dev/null";
  start(command, kNarrow);
  ASSERT_EQ(wait_for_end(), "exit=0\n") << dump(pane_->screen());
  const std::string raw = file_content(path("raw.txt"));
  int drawn = 0;
  for (size_t at = raw.find("\rsample: "); at != std::string::npos;
       at = raw.find("\rsample: ", at + 1))
    ++drawn;
  ASSERT_GE(drawn, 2) << "no progress line was drawn before the final one: " << raw;
  const Screen screen = pane_->screen();
  EXPECT_EQ(rows_matching(screen, std::regex("^sample: ")).size(), 1u) << dump(screen);
  const std::vector<std::string> final_rows =
      rows_matching(screen, std::regex("^sample: 150 of 150 boards"));
  EXPECT_EQ(final_rows.size(), 1u) << dump(screen);
}

// A batch whose ladder builds tables part way: the build's line comes on a row of its own, not
// after the batch's progress, and the count at the end keeps nothing of the longer lines
// before it.
TEST_F(ProgressScreen, BatchMessagesComeOnRowsOfTheirOwn) {
  // An easy record, then three that repay the 5-5-5 tables, in an empty folder.
  std::ofstream(path("batch.txt")) << "12345678-ABC9DEF\nA-751B8EFC63294D\nAB8E-941FDC65237\n"
                                      "5C79-B621ADF3E84\n";
  start("env -u PUZZLES_TABLES " + shell_quote(VASK_BIN) +
        " --optimal -j 2 --table-dir tables batch.txt > out.txt");
  ASSERT_EQ(wait_for_end(), "exit=0\n") << dump(pane_->screen());
  const Screen screen = pane_->screen();
  const std::string raw = file_content(path("raw.txt"));
  // The batch's progress was on the terminal when the build was announced.
  ASSERT_LT(raw.find("\rvask: 0 of 4 records"), raw.find("vask: building")) << raw;

  const std::vector<std::string> builds = rows_matching(screen, std::regex("building"));
  ASSERT_FALSE(builds.empty()) << dump(screen);
  for (const std::string& row : builds)
    EXPECT_EQ(row.rfind("vask: building the ", 0), 0u) << dump(screen);
  const std::vector<std::string> counts = rows_matching(screen, std::regex("records"));
  ASSERT_EQ(counts.size(), 1u) << dump(screen);
  EXPECT_TRUE(std::regex_match(counts[0], std::regex("vask: 4 records in [0-9]+ s")))
      << dump(screen);
  EXPECT_EQ(lines_of(file_content(path("out.txt"))).size(), 5u);  // 4 solutions, the summary
}

// Boards typed at the terminal: one line says where they are read from and how the input
// ends, each answer follows its board, and no progress line is drawn over the typing.
TEST_F(ProgressScreen, TypedBatchIsToldHowItEnds) {
  start(shell_quote(VASK_BIN) + " --optimal");
  Screen shown;
  const int told = pane_->wait_for_row(
      [](const std::string& row) {
        return row == "vask: reading boards from standard input, one a line, until Ctrl-D";
      },
      shown);
  ASSERT_GE(told, 0) << dump(shown);
  ASSERT_TRUE(pane_->send_keys({"9523ED74-1B8A6FC", "Enter"}));
  const int answer = pane_->wait_for_row(
      [](const std::string& row) { return row.rfind("9523ED74-1B8A6FC: 22 moves ", 0) == 0; },
      shown);
  EXPECT_EQ(answer, told + 2) << dump(shown);  // below the typed line
  ASSERT_TRUE(pane_->send_keys({"C-d"}));
  ASSERT_EQ(wait_for_end(), "exit=0\n") << dump(pane_->screen());
  const Screen screen = pane_->screen();
  EXPECT_EQ(screen[static_cast<size_t>(told + 1)], "9523ED74-1B8A6FC") << dump(screen);
  EXPECT_EQ(screen[static_cast<size_t>(told + 3)],
            "Records: 1 read, 0 at their tag, 0 closer, 0 farther, 1 untagged")
      << dump(screen);
  EXPECT_TRUE(rows_matching(screen, std::regex("records")).empty()) << dump(screen);
}

}  // namespace
