// The driver hands each board's runs over in the boards' order, whatever order they finish in;
// runs of one board stop at the first fault; a stop from the caller ends the drive.
#include "harness/bench_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/files.h"

namespace {

// Boards whose number is how long their solver takes, in tenths of a second, and its answer:
// with three solvers the first board, the slowest, finishes last.
TEST(BenchDriver, DeliversInTheBoardsOrder) {
  const std::vector<std::string> boards = {"4", "1", "0", "2", "0"};
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "stream" : "per board");
    DriveSettings settings;
    settings.command = stream ? "while read n; do sleep 0.$n; echo \"answer $n\"; done"
                              : "read n; sleep 0.$n; echo \"answer $n\"";
    settings.stream = stream;
    settings.solvers = 3;
    BenchStop stop;
    std::vector<std::string> answers;
    std::vector<size_t> order;
    const DriveEnd end = drive_bench(boards, settings, &stop, [&](size_t k, const BoardRuns& r) {
      order.push_back(k);
      answers.push_back(r.runs.front().answer);
      return true;
    });
    EXPECT_EQ(end.delivered, boards.size());
    EXPECT_FALSE(end.interrupted);
    EXPECT_EQ(order, (std::vector<size_t>{0, 1, 2, 3, 4}));
    EXPECT_EQ(answers, (std::vector<std::string>{"answer 4", "answer 1", "answer 0", "answer 2",
                                                 "answer 0"}));
    EXPECT_EQ(end.streams.size(), stream ? 3u : 0u);
  }
}

// Each run counts itself in a file: run 2 fails, so a board's runs stop there.
TEST(BenchDriver, ABoardsRunsStopAtTheFirstFault) {
  const std::string dir = new_temp_dir();
  DriveSettings settings;
  settings.command = "f=" + dir + "/count; n=$(cat $f 2>/dev/null || echo 0); n=$((n+1)); " +
                     "echo $n > $f; [ $n -eq 2 ] && exit 5; echo \"run $n\"";
  settings.runs = 3;
  BenchStop stop;
  std::vector<BoardRuns> got;
  drive_bench({"a", "b"}, settings, &stop, [&](size_t, const BoardRuns& r) {
    got.push_back(r);
    return true;
  });
  ASSERT_EQ(got.size(), 2u);
  ASSERT_EQ(got[0].runs.size(), 2u);
  EXPECT_EQ(got[0].runs[0].answer, "run 1");
  EXPECT_EQ(got[0].runs[1].end, RunEnd::kFailed);
  ASSERT_EQ(got[1].runs.size(), 3u);  // runs 3, 4 and 5 all answer
  EXPECT_EQ(got[1].runs[2].answer, "run 5");
}

TEST(BenchDriver, TheCallerStopsTheDrive) {
  DriveSettings settings;
  settings.command = "echo RR";
  BenchStop stop;
  size_t calls = 0;
  const DriveEnd end = drive_bench({"a", "b", "c", "d"}, settings, &stop,
                                   [&](size_t, const BoardRuns&) { return ++calls < 2; });
  EXPECT_EQ(calls, 2u);
  EXPECT_EQ(end.delivered, 2u);
  EXPECT_FALSE(end.interrupted);
}

TEST(BenchDriver, AStreamThatEndsEarlyFailsEveryBoardLeft) {
  DriveSettings settings;
  settings.command = "read b; echo \"$b\"";
  settings.stream = true;
  BenchStop stop;
  std::vector<RunEnd> ends;
  drive_bench({"a", "b", "c", "d"}, settings, &stop, [&](size_t, const BoardRuns& r) {
    ends.push_back(r.runs.front().end);
    return true;
  });
  EXPECT_EQ(ends, (std::vector<RunEnd>{RunEnd::kAnswered, RunEnd::kFailed, RunEnd::kNotRun,
                                       RunEnd::kNotRun}));
}

}  // namespace
