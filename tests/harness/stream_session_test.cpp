// Long-lived solvers: a line in, a line out, in order; one that ends early fails what is left;
// a time limit ends one solver and the next board gets a new one.
#include "harness/stream_session.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <string>

#include "harness/bench_stop.h"

namespace {

void expect_no_children() {
  errno = 0;
  EXPECT_EQ(waitpid(-1, nullptr, WNOHANG), -1);
  EXPECT_EQ(errno, ECHILD);
}

TEST(StreamSession, OneLineBackForEachLineInOrder) {
  StreamSession session("while read b; do echo \"got $b\"; done");
  for (const char* board : {"first", "second", "third"}) {
    const RunRecord run = session.ask(board, RunLimits{});
    EXPECT_EQ(run.end, RunEnd::kAnswered);
    EXPECT_EQ(run.answer, std::string("got ") + board);
    EXPECT_FALSE(run.has_usage);
  }
  session.finish(5, -1);
  EXPECT_EQ(session.usage().processes, 1);
  expect_no_children();
}

// The solver closes its input before it answers, so the next board's line meets a pipe without
// a reader: the write fails (without SIGPIPE, which here has its default action and would end
// the test) and the board fails, with how the solver ended; the boards after it are not run.
TEST(StreamSession, ASolverThatEndsEarlyFailsTheBoardsLeft) {
  ASSERT_EQ(signal(SIGPIPE, SIG_DFL), SIG_DFL);
  StreamSession session("read b; exec 0<&-; echo one; exit 6");
  const RunRecord first = session.ask("a", RunLimits{5.0, -1});
  EXPECT_EQ(first.end, RunEnd::kAnswered);
  EXPECT_EQ(first.answer, "one");
  const RunRecord second = session.ask("b", RunLimits{5.0, -1});
  EXPECT_EQ(second.end, RunEnd::kFailed);
  EXPECT_EQ(second.process.status, 6);
  EXPECT_TRUE(session.gone());
  EXPECT_EQ(session.ask("c", RunLimits{5.0, -1}).end, RunEnd::kNotRun);
  session.finish(5, -1);
  expect_no_children();
}

TEST(StreamSession, ATimeLimitEndsTheSolverAndTheNextBoardGetsANewOne) {
  StreamSession session(
      "while read b; do case $b in slow) sleep 30;; *) echo \"ok $b $$\";; esac; done");
  const RunRecord before = session.ask("x", RunLimits{5.0, -1});
  const RunRecord slow = session.ask("slow", RunLimits{0.5, -1});
  EXPECT_EQ(slow.end, RunEnd::kTimedOut);
  EXPECT_GE(slow.seconds, 0.5);
  EXPECT_LT(slow.seconds, 25.0) << "the session waited for the sleep";
  const RunRecord after = session.ask("y", RunLimits{5.0, -1});
  EXPECT_EQ(after.end, RunEnd::kAnswered);
  ASSERT_EQ(before.answer.rfind("ok x ", 0), 0u) << before.answer;
  ASSERT_EQ(after.answer.rfind("ok y ", 0), 0u) << after.answer;
  EXPECT_NE(before.answer.substr(5), after.answer.substr(5)) << "the same shell answered";
  EXPECT_FALSE(session.gone());
  session.finish(5, -1);
  EXPECT_EQ(session.usage().processes, 2);
  expect_no_children();
}

TEST(StreamSession, ASolverThatNeverEndsIsEndedAfterItsGrace) {
  StreamSession session("trap '' TERM; while read b; do echo \"$b\"; done; sleep 30");
  EXPECT_EQ(session.ask("a", RunLimits{}).answer, "a");
  session.finish(0.2, -1);
  EXPECT_EQ(session.usage().processes, 1);
  expect_no_children();
}

TEST(StreamSession, TheStopEndsAWaitForAnAnswer) {
  BenchStop stop;
  StreamSession session("read b; sleep 30");
  stop.request();
  EXPECT_EQ(session.ask("a", RunLimits{std::nullopt, stop.fd()}).end, RunEnd::kInterrupted);
  expect_no_children();
}

}  // namespace
