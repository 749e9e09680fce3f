// puzzles on a real terminal: each test runs the program in a detached 80x25 tmux pane of its
// own tmux server, types into it with send-keys and reads the screen back with capture-pane.
// The pane runs a small sh script that records the terminal settings around the program and
// its exit status in files, then stays open so the final screen can still be read.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "support/program_run.h"
#include "support/terminal/tmux_pane.h"

namespace {

constexpr int kRows = 25;
// The status screen ends on row 17 and its final newline leaves row 18 empty.
constexpr int kPromptRow = 19;
// Enter's echo ends the depth line and "\n..busy.." starts with a line feed of its own, so one
// empty row stands between them.
constexpr int kResultRow = 21;

// How long the program is given to (wrongly) end on its own while it should wait for a key.
constexpr std::chrono::milliseconds kStillWaiting{500};

const std::string kPrompt = " enter depth..<1-13>";  // as captured: the trailing space is trimmed

// A screen row as it reads when only these texts were written, each starting at its column.
std::string row_of(const std::vector<std::pair<int, std::string>>& pieces) {
  std::string row;
  for (const auto& [column, text] : pieces) {
    if (row.size() < column + text.size()) row.resize(column + text.size(), ' ');
    row.replace(static_cast<size_t>(column), text.size(), text);
  }
  return trim_right(row);
}

// The words of `stty -a` output.
std::vector<std::string> words_of(const std::string& settings) {
  std::istringstream in(settings);
  std::vector<std::string> words;
  for (std::string w; in >> w;)
    words.push_back(w);
  return words;
}

// The pane's terminal settings as `stty -a` prints them, split into words.
std::vector<std::string> stty_words(const std::string& tty) {
  const std::string out = new_temp_dir() + "/stty";
  const std::string command = "stty -a -F " + tty + " > " + out;
  if (std::system(command.c_str()) != 0) return {};
  return words_of(file_content(out));
}

bool has_word(const std::vector<std::string>& words, const std::string& word) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

// One private tmux server with one pane running puzzles in a fresh working directory.
class TerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!TmuxPane::available()) {
      GTEST_SKIP() << "tmux is not installed; the terminal tests need it to run puzzles on a "
                      "real terminal";
    }
    dir_ = new_temp_dir();
    ASSERT_FALSE(dir_.empty());
    pane_.emplace(dir_);  // its socket private to this test, and removed with its directory
  }

  // Ends the server (and the pane's shell) before the directory goes.
  void TearDown() override {
    pane_.reset();
    if (dir_.empty()) return;
    if (HasFailure()) {
      std::cerr << "terminal test files kept in " << dir_ << "\n";
    } else {
      std::error_code ignored;
      std::filesystem::remove_all(dir_, ignored);
    }
  }

  std::string path(const std::string& name) const { return dir_ + "/" + name; }

  int tmux(const std::vector<std::string>& args) { return pane_->tmux(args); }

  // The tmux client's output for `args`.
  std::string tmux_output(const std::vector<std::string>& args) { return pane_->output(args); }

  // Starts the pane. Its script leaves a line on the screen for the program's clear to erase,
  // and when the program has ended writes stty.before/stty.after (stty -g), stty.all (stty -a)
  // and leftover.txt (whatever was still pending in the terminal's input after the program),
  // and last status.txt ("exit=N"), so that status.txt appearing means all of them are there.
  // The shell survives a Ctrl-C or Ctrl-\ meant for the program (its traps are reset for the
  // program); the shell's own messages, such as "Quit" for a program killed by SIGQUIT, go to
  // shell.err.
  // kIgnoreInterrupt starts the program with SIGINT ignored, as under nohup; kJobControl runs it
  // as a job of its own, as an interactive shell does: when Ctrl-Z or SIGSTOP stops it, the
  // script records the settings the program left (stty.stopped, stty -a), puts the terminal
  // back in line mode with echo (as an interactive shell does when its job stops), and only then
  // writes stopped.txt; it waits for the test to create resume.txt and continues the program in
  // the foreground. So from stopped.txt on, until the program sets its own again, the terminal
  // is in line mode with echo: a test that waits for raw mode after resume.txt sees the
  // program's settings, never the ones left from before the stop.
  enum StartMode { kPlain, kIgnoreInterrupt, kJobControl };
  void start(StartMode mode = kPlain, int columns = 80, int rows = kRows) {
    {
      std::ofstream script(path("pane.sh"));
      script << (mode == kIgnoreInterrupt ? "trap '' INT\n" : "trap : INT\n") << "trap : QUIT\n"
             << "exec 2> shell.err\n"
             << (mode == kJobControl ? "set -m\n" : "") << "stty -g > stty.before\n"
             << "echo 'a line the status screen must clear away'\n"
             << shell_quote(PUZZLES_BIN) << "\n"
             << "s=$?\n"
             << "while [ \"$s\" = 148 ] || [ \"$s\" = 147 ]; do\n"
             << "  stty -a > stty.stopped; stty icanon echo\n"
             << "  echo stopped > stopped.txt\n"
             << "  while [ ! -e resume.txt ]; do sleep 0.05; done\n"
             << "  rm resume.txt stopped.txt; fg > /dev/null; s=$?\n"
             << "done\n"
             << "echo \"exit=$s\" > status.tmp\n"
             << "stty -g > stty.after\n"
             << "stty -a > stty.all\n"
             << "stty -icanon -echo min 0 time 2; cat > leftover.txt; stty \"$(cat stty.after)\"\n"
             << "mv status.tmp status.txt\n"
             << "exec sleep 120\n";
    }
    ASSERT_TRUE(pane_->start("sh " + shell_quote(path("pane.sh")), columns, rows))
        << "tmux could not start a session of " << columns << "x" << rows;
    pane_pid_ = pane_->pane_pid();
  }

  Screen screen() { return pane_->screen(); }

  // "row,column" of the pane's cursor.
  std::string cursor() {
    const std::string out =
        tmux_output({"display-message", "-p", "-t", "t", "#{cursor_y},#{cursor_x}"});
    return out.substr(0, out.find('\n'));
  }

  void send_keys(const std::vector<std::string>& keys) { ASSERT_TRUE(pane_->send_keys(keys)); }

  int wait_for_row(const std::function<bool(const std::string&)>& ready, Screen& last) {
    return pane_->wait_for_row(ready, last);
  }

  // Waits for the depth prompt; false (with a failure) when it does not show.
  bool wait_for_prompt(Screen& last) {
    const int row = wait_for_row([](const std::string& r) { return r == kPrompt; }, last);
    EXPECT_EQ(row, kPromptRow) << "the depth prompt did not show on its row:\n" << dump(last);
    return row >= 0;
  }

  // Answers the depth prompt and waits for the key prompt; false (with a failure) when either
  // does not show.
  bool type_depth_and_wait_for_key(const char* depth) {
    Screen shown;
    if (!wait_for_prompt(shown)) return false;
    send_keys({depth, "Enter"});
    const int row = wait_for_row(
        [](const std::string& r) { return r.find("..key?") != std::string::npos; }, shown);
    EXPECT_GE(row, 0) << "no key prompt:\n" << dump(shown);
    return row >= 0;
  }

  std::string status() { return file_content(path("status.txt")); }

  // The pane's terminal device.
  std::string pane_tty() {
    const std::string tty = tmux_output({"display-message", "-p", "-t", "t", "#{pane_tty}"});
    return tty.substr(0, tty.find('\n'));
  }

  // The pid of the program the pane's shell started, 0 when there is none.
  pid_t program_pid() {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string stat = file_content(entry.path().string() + "/stat");
      const size_t name_end = stat.rfind(')');
      if (name_end == std::string::npos || stat.find("(puzzles)") == std::string::npos) continue;
      std::istringstream fields(stat.substr(name_end + 2));
      std::string state;
      long parent = 0;
      fields >> state >> parent;
      if (parent == pane_pid_) return static_cast<pid_t>(std::atol(stat.c_str()));
    }
    return 0;
  }

  // Lets the pane script continue a stopped program.
  void resume() { std::ofstream(path("resume.txt")) << "go\n"; }

  std::string dir_;
  std::optional<TmuxPane> pane_;
  pid_t pane_pid_ = 0;
};

// The status screen as it stands when the depth is asked for: all counters 0, the goal board,
// blank source/choice boards and four empty child slots, then the prompt. Every row is
// compared whole, so stray output or a missed clear shows as well as a misplaced field.
TEST_F(TerminalTest, StatusScreenStandsAtItsRowsAndColumnsBeforeTheDepthPrompt) {
  start();
  Screen shown;
  ASSERT_TRUE(wait_for_prompt(shown));

  const std::string blank = " - - - -";
  const std::string goal[4] = {" 1 2 3 4", " 5 6 7 8", " 9 A B C", " D E F -"};
  const auto board_row = [&](int k, const std::string& clock) {
    const std::string counters[4] = {"Clock: " + clock + " ", "Depth: 0", "Moves: 0", ""};
    return row_of({{4, blank}, {16, blank}, {28, goal[k]}, {50, counters[k]}});
  };
  Screen expected(kRows);
  expected[0] = row_of({{4, "-Source-"}, {16, "-Choice-"}, {28, "-Goal---"}, {50, "S-->G: 0"}});
  expected[1] = row_of({{50, "Tries: 0"}});
  for (int k = 0; k < 4; ++k)
    expected[static_cast<size_t>(2 + k)] = board_row(k, "0.000000");
  // The clock shows whole seconds since the drawing began: 1 when a second boundary fell in it.
  if (shown[2] == board_row(0, "1.000000")) expected[2] = shown[2];
  expected[12] = row_of({{4, "   -1"}, {16, "   -1"}, {28, "   -1"}, {40, "   -1"}});
  for (int k = 0; k < 4; ++k) {
    expected[static_cast<size_t>(14 + k)] =
        row_of({{4, blank}, {16, blank}, {28, blank}, {40, blank}});
  }
  expected[kPromptRow] = kPrompt;

  for (int r = 0; r < kRows; ++r) {
    EXPECT_EQ(shown[static_cast<size_t>(r)], expected[static_cast<size_t>(r)]) << "row " << r;
  }
  // The prompt's trailing space was written: typing starts one column after "<1-13>".
  EXPECT_EQ(cursor(), std::to_string(kPromptRow) + ",21");
  EXPECT_EQ(file_content(path("shell.err")), "") << "a warning on a terminal of the right size";
}

// On a terminal smaller than the screen the program says so on standard error, then runs as
// usual, and says it again at its end.
TEST_F(TerminalTest, SmallTerminalIsReportedAndTheRunGoesOn) {
  start(kPlain, 60, 20);
  Screen shown;
  ASSERT_GE(
      wait_for_row([](const std::string& r) { return r.find("enter depth") != std::string::npos; },
                   shown),
      0)
      << dump(shown);
  EXPECT_NE(file_content(path("shell.err")).find("terminal is 60x20"), std::string::npos)
      << file_content(path("shell.err"));
  send_keys({"1", "Enter"});
  ASSERT_GE(wait_for_row([](const std::string& r) { return r.find("..key?") != std::string::npos; },
                         shown),
            0)
      << dump(shown);
  send_keys({"x"});
  ASSERT_TRUE(wait_until([&] { return !status().empty(); })) << dump(screen());
  EXPECT_EQ(status(), "exit=0\n");
  EXPECT_EQ(batch_records(file_content(path("Puzzles.dat"))).size(), 2u);
  // Said again once the screen is given back, where it can be read.
  const std::string warning =
      "puzzles: the terminal is 60x20; the screen needs 80x25 and will come out garbled\n";
  EXPECT_EQ(file_content(path("shell.err")), warning + warning);
}

// Keys typed during the pass are not echoed over the screen: echo is off from the end of the
// depth line, the screen keeps the prompt, the depth and "..busy..", and the first key typed
// ends the key wait as soon as it begins. The program is held stopped while the keys are typed,
// so they surely arrive during the pass. Depth 27 makes a pass long enough to be caught (about
// a second and 300 MB here, with the board index).
TEST_F(TerminalTest, KeysTypedDuringThePassAreNotEchoed) {
  start();
  Screen shown;
  ASSERT_TRUE(wait_for_prompt(shown));
  send_keys({"27", "Enter"});
  ASSERT_EQ(wait_for_row([](const std::string& r) { return r == "..busy.."; }, shown), kResultRow)
      << dump(shown);
  const pid_t program = program_pid();
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGSTOP), 0);
  ASSERT_EQ(screen()[kResultRow], "..busy..") << "the pass ended before it could be held";
  const std::vector<std::string> during = stty_words(pane_tty());
  EXPECT_TRUE(has_word(during, "-echo") && has_word(during, "icanon"))
      << "echo is on, or line editing off, during the pass";
  send_keys({"abc"});
  std::this_thread::sleep_for(kStillWaiting);
  ASSERT_EQ(kill(program, SIGCONT), 0);

  ASSERT_TRUE(wait_until([&] { return !status().empty(); }))
      << "the key typed during the pass did not end the key wait:\n"
      << dump(screen());
  EXPECT_EQ(status(), "exit=0\n");
  const Screen final_screen = screen();
  EXPECT_EQ(final_screen[kPromptRow], kPrompt + " 27");
  EXPECT_EQ(final_screen[kResultRow], "..busy..Filing Puzzles.dat ..key?");
  for (int r = kResultRow + 1; r < kRows; ++r) {
    EXPECT_EQ(final_screen[static_cast<size_t>(r)], "") << "row " << r;
  }
  EXPECT_EQ(file_content(path("leftover.txt")), "");
  EXPECT_EQ(file_content(path("stty.after")), file_content(path("stty.before")));
}

struct KeyWaitCase {
  const char* name;
  bool batch_file_is_directory;  // a directory named Puzzles.dat blocks the open
  const char* depth;
  const char* ending_key;  // tmux key name sent during the key wait, unless ending_signal
  const char* result;      // the text after "..busy.." on the screen
  const char* status;      // as the pane script records it
  const char* batch_file;  // Puzzles.dat's content; nullptr: it stays an empty directory
  int ending_signal = 0;   // when not 0, sent to the program instead of a key
};

void PrintTo(const KeyWaitCase& c, std::ostream* os) {
  *os << c.name;
}

class TerminalKeyWait : public TerminalTest, public ::testing::WithParamInterface<KeyWaitCase> {};

// After the depth the program files the boards, then waits for one key, read without echo and
// without Enter, and restores the terminal however it ends: by that key (status 0, or 1 after a
// file error), by Ctrl-C or Ctrl-\ during the wait (killed by SIGINT or SIGQUIT: 128 + 2 or
// 128 + 3), or by SIGTERM or SIGHUP sent to it (128 + 15, 128 + 1).
TEST_P(TerminalKeyWait, WaitsForOneUnechoedKeyAndRestoresTheTerminal) {
  const KeyWaitCase& c = GetParam();
  if (c.batch_file_is_directory) {
    ASSERT_TRUE(std::filesystem::create_directory(path("Puzzles.dat")));
  }
  start();
  Screen shown;
  ASSERT_TRUE(wait_for_prompt(shown));
  send_keys({c.depth, "Enter"});

  const std::string result_line = std::string("..busy..") + c.result;
  const int result_row = wait_for_row(
      [](const std::string& r) { return r.find("..key?") != std::string::npos; }, shown);
  ASSERT_GE(result_row, 0) << "no key prompt:\n" << dump(shown);
  EXPECT_EQ(shown[kPromptRow], kPrompt + " " + c.depth) << "the typed depth is echoed";
  EXPECT_EQ(result_row, kResultRow)
      << "the busy line is not right below the depth line (the echoed Enter already ended it):\n"
      << dump(shown);
  EXPECT_EQ(shown[static_cast<size_t>(result_row)], result_line);

  std::this_thread::sleep_for(kStillWaiting);
  EXPECT_EQ(status(), "") << "the program ended without waiting for a key";

  if (c.ending_signal != 0) {
    const pid_t program = program_pid();
    ASSERT_GT(program, 0);
    ASSERT_EQ(kill(program, c.ending_signal), 0);
  } else {
    send_keys({c.ending_key});
  }
  ASSERT_TRUE(wait_until([&] { return !status().empty(); }))
      << "the program did not end on a single key or signal:\n"
      << dump(screen());
  EXPECT_EQ(status(), std::string("exit=") + c.status + "\n");

  // Nothing echoed after the key prompt, and nothing below it.
  const Screen final_screen = screen();
  EXPECT_EQ(final_screen[static_cast<size_t>(result_row)], result_line);
  for (int r = result_row + 1; r < kRows; ++r) {
    EXPECT_EQ(final_screen[static_cast<size_t>(r)], "") << "row " << r;
  }

  // Nothing of the key is left for the shell, and the terminal is as it was before the program:
  // canonical input with echo.
  EXPECT_EQ(file_content(path("leftover.txt")), "");
  EXPECT_EQ(file_content(path("stty.after")), file_content(path("stty.before")));
  const std::vector<std::string> flags = words_of(file_content(path("stty.all")));
  for (const std::string flag : {"icanon", "echo"}) {
    EXPECT_TRUE(has_word(flags, flag))
        << flag << " is off after the program: " << file_content(path("stty.all"));
  }

  if (c.batch_file != nullptr) {
    EXPECT_EQ(file_content(path("Puzzles.dat")), c.batch_file);
  } else {
    EXPECT_TRUE(std::filesystem::is_directory(path("Puzzles.dat")));
    EXPECT_TRUE(std::filesystem::is_empty(path("Puzzles.dat")));
    // The screen keeps its words; the reason comes on stderr, after the key.
    EXPECT_EQ(file_content(path("shell.err")),
              "puzzles: cannot open Puzzles.dat: Is a directory\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Endings, TerminalKeyWait,
    ::testing::Values(
        KeyWaitCase{"DepthTwoFiledThenKey", false, "2", "x", "Filing Puzzles.dat ..key?", "0",
                    "\r\nvask 1234567-9AB8DEFC Level_2\r\nvask 123456789A-BDEFC Level_2"
                    "\r\nvask 123456789A-CDEBF Level_2\r\nvask 123456789ABCD-EF Level_2"},
        KeyWaitCase{"OpenErrorThenKey", true, "1", "x", " ** file open error **  ..key?", "1",
                    nullptr},
        // An arrow key sends three bytes; the first ends the wait, the rest must not reach
        // the shell.
        KeyWaitCase{"DepthOneFiledThenArrowKey", false, "1", "Left", "Filing Puzzles.dat ..key?",
                    "0", "\r\nvask 123456789AB-DEFC Level_1\r\nvask 123456789ABCDE-F Level_1"},
        KeyWaitCase{"DepthOneFiledThenCtrlC", false, "1", "C-c", "Filing Puzzles.dat ..key?", "130",
                    "\r\nvask 123456789AB-DEFC Level_1\r\nvask 123456789ABCDE-F Level_1"},
        KeyWaitCase{"DepthOneFiledThenCtrlBackslash", false, "1", "C-\\",
                    "Filing Puzzles.dat ..key?", "131",
                    "\r\nvask 123456789AB-DEFC Level_1\r\nvask 123456789ABCDE-F Level_1"},
        KeyWaitCase{"DepthOneFiledThenSigterm", false, "1", "", "Filing Puzzles.dat ..key?", "143",
                    "\r\nvask 123456789AB-DEFC Level_1\r\nvask 123456789ABCDE-F Level_1", SIGTERM},
        KeyWaitCase{"DepthOneFiledThenSighup", false, "1", "", "Filing Puzzles.dat ..key?", "129",
                    "\r\nvask 123456789AB-DEFC Level_1\r\nvask 123456789ABCDE-F Level_1", SIGHUP}),
    [](const ::testing::TestParamInfo<KeyWaitCase>& info) { return std::string(info.param.name); });

// Ctrl-Z during the key wait hands the terminal back in its normal state while the program is
// stopped; when it is continued the wait goes on without echo and ends on one key.
TEST_F(TerminalTest, StopAndContinueDuringTheKeyWait) {
  start(kJobControl);
  ASSERT_TRUE(type_depth_and_wait_for_key("1"));
  const std::string tty = pane_tty();
  ASSERT_TRUE(wait_until([&] { return has_word(stty_words(tty), "-icanon"); }))
      << "the key wait does not read in non-canonical mode";

  send_keys({"C-z"});
  ASSERT_TRUE(wait_until([&] { return !file_content(path("stopped.txt")).empty(); }))
      << "Ctrl-Z did not stop the program";
  // As the program left it at the stop, before the pane's shell set line mode itself.
  const std::vector<std::string> while_stopped = words_of(file_content(path("stty.stopped")));
  EXPECT_TRUE(has_word(while_stopped, "icanon") && has_word(while_stopped, "echo"))
      << "the terminal was left raw while the program is stopped";
  resume();

  ASSERT_TRUE(wait_until([&] { return has_word(stty_words(tty), "-icanon"); }))
      << "the key wait did not go back to non-canonical mode after SIGCONT";
  EXPECT_EQ(status(), "");
  send_keys({"x"});
  ASSERT_TRUE(wait_until([&] { return !status().empty(); })) << dump(screen());
  EXPECT_EQ(status(), "exit=0\n");
  EXPECT_EQ(file_content(path("stty.after")), file_content(path("stty.before")));
}

// SIGSTOP, which no handler sees, during the key wait; the shell puts the terminal back in line
// mode with echo, then fg continues the program. The wait goes on raw and without echo: one key
// ends it, and the key does not show. The key is typed only once the terminal has gone from the
// shell's line mode back to raw, which only the continued program does: a wait that could also
// be met by the raw settings left from before the stop would let the key arrive while the shell's
// line mode still echoes it.
TEST_F(TerminalTest, ContinueAfterSigstopGoesBackToTheRawKeyWait) {
  start(kJobControl);
  ASSERT_TRUE(type_depth_and_wait_for_key("1"));
  const std::string tty = pane_tty();
  ASSERT_TRUE(wait_until([&] { return has_word(stty_words(tty), "-icanon"); }));
  const pid_t program = program_pid();
  ASSERT_GT(program, 0);
  ASSERT_EQ(kill(program, SIGSTOP), 0);
  ASSERT_TRUE(wait_until([&] { return !file_content(path("stopped.txt")).empty(); }))
      << "SIGSTOP did not stop the program";
  const std::vector<std::string> while_stopped = stty_words(tty);
  ASSERT_TRUE(has_word(while_stopped, "icanon") && has_word(while_stopped, "echo"))
      << "the shell did not take the terminal back while the program is stopped";
  resume();

  ASSERT_TRUE(wait_until([&] {
    const std::vector<std::string> now = stty_words(tty);
    return file_content(path("stopped.txt")).empty() && has_word(now, "-icanon") &&
           has_word(now, "-echo");
  })) << "the key wait did not go back to raw mode after fg";
  EXPECT_EQ(status(), "");
  send_keys({"x"});
  ASSERT_TRUE(wait_until([&] { return !status().empty(); })) << dump(screen());
  EXPECT_EQ(status(), "exit=0\n");
  EXPECT_EQ(screen()[kResultRow], "..busy..Filing Puzzles.dat ..key?");
  EXPECT_EQ(file_content(path("stty.after")), file_content(path("stty.before")));
}

// A program started with SIGINT ignored keeps ignoring it during the key wait: Ctrl-C does not
// end the wait, the next key does.
TEST_F(TerminalTest, IgnoredInterruptStaysIgnoredDuringTheKeyWait) {
  start(kIgnoreInterrupt);
  ASSERT_TRUE(type_depth_and_wait_for_key("1"));
  send_keys({"C-c"});
  std::this_thread::sleep_for(kStillWaiting);
  EXPECT_EQ(status(), "") << "Ctrl-C ended a program that ignores it";
  send_keys({"x"});
  ASSERT_TRUE(wait_until([&] { return !status().empty(); })) << dump(screen());
  EXPECT_EQ(status(), "exit=0\n");
  EXPECT_EQ(file_content(path("stty.after")), file_content(path("stty.before")));
}

}  // namespace
