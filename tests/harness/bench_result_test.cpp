// A board's runs made into its result (the verdict, the median and range of its seconds, what
// it used), its JSON line read back by python3, the summary by distance, and the plot read
// back as XML.
#include "harness/bench_result.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <vector>

#include "harness/bench_summary.h"
#include "harness/svg_plot.h"
#include "support/json_lines.h"
#include "support/program_run.h"

namespace {

// Makes a finished run with usage figures: has_usage is set even where CPU and memory are left at
// 0, so a result settled from it carries a measured 0 and not an absent value.
RunRecord answered(const std::string& answer, double seconds, double cpu = 0, uint64_t rss = 0) {
  RunRecord run;
  run.end = RunEnd::kAnswered;
  run.answer = answer;
  run.seconds = seconds;
  run.has_usage = true;
  run.process.cpu_seconds = cpu;
  run.process.max_rss_bytes = rss;
  return run;
}

// Builds on answered() with an empty answer and then overrides how the run ended. The signalled
// flag follows from a non-zero signal, so a case gives either a status or a signal. With per_board
// false the run has no usage of its own, as for a solver that serves many boards in one stream.
RunRecord ended(RunEnd end, double seconds, int status = 0, int signal = 0, bool per_board = true) {
  RunRecord run = answered("", seconds);
  run.end = end;
  run.has_usage = per_board;
  run.process.status = status;
  run.process.signalled = signal != 0;
  run.process.signal = signal;
  return run;
}

// A judge that knows two answers, so that the verdict the result takes is visibly its.
JudgedAnswer judge(const RunRecord& run) {
  // Any answer but "RR", the empty one included, is judged longer, so a case expecting "shortest"
  // passes only if the run holding "RR" was the one judged.
  if (run.answer == "RR") return {Verdict::kShortest, 2, "2 moves: shortest"};
  return {Verdict::kLonger, 4, "4 moves: longer"};
}

// The runs of one board and the result they must settle to. The flag differ comes last and
// defaults to false, so a case names it only when the answers disagree.
struct SettleCase {
  const char* name;
  std::vector<RunRecord> runs;
  std::string verdict;  // its name
  std::string text;
  double seconds, fastest, slowest;
  bool differ = false;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in messages,
// instead of a dump of the struct's bytes.
void PrintTo(const SettleCase& c, std::ostream* os) {
  *os << c.name;
}

class SettleBoard : public testing::TestWithParam<SettleCase> {};

TEST_P(SettleBoard, VerdictAndTimes) {
  const SettleCase& c = GetParam();
  BoardResult result;
  // The limit of 1.5 s goes to all the cases but shows only in the texts of those that timed out.
  // The cases therefore give a timed-out run 1.5 seconds as well.
  settle_board(BoardRuns{c.runs}, 1.5, judge, &result);
  EXPECT_EQ(result_verdict_name(result), c.verdict);
  EXPECT_EQ(result.verdict_text, c.text);
  // Compared within a few units in the last place, because the median of an even number of runs is
  // a mean: (0.1 + 0.3) / 2 need not come out as exactly the literal 0.2.
  EXPECT_DOUBLE_EQ(result.seconds, c.seconds);
  EXPECT_DOUBLE_EQ(result.fastest, c.fastest);
  EXPECT_DOUBLE_EQ(result.slowest, c.slowest);
  EXPECT_EQ(result.answers_differ, c.differ);
  EXPECT_EQ(result.runs, static_cast<int>(c.runs.size()));
}

// A run without an answer still counts in the times: LaterRunTimesOut expects (0.1 + 1.5) / 2 =
// 0.8, takes its verdict from the second run and reports the answers as differing. Exit status 139
// is read as 128 + 11, so it names SIGSEGV, while status 3 stands as it is. StreamEndedEarly
// differs from a plain exit by its missing usage, which selects the other wording. The lambda
// turns the names into test names, so they must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Runs, SettleBoard,
    testing::Values(
        SettleCase{
            "OneRun", {answered("RR", 0.25)}, "shortest", "2 moves: shortest", 0.25, 0.25, 0.25},
        SettleCase{"MedianOfThree",
                   {answered("RR", 0.3), answered("RR", 0.1), answered("RR", 0.2)},
                   "shortest",
                   "2 moves: shortest",
                   0.2,
                   0.1,
                   0.3},
        SettleCase{"MedianOfTwo",
                   {answered("RR", 0.1), answered("RR", 0.3)},
                   "shortest",
                   "2 moves: shortest",
                   0.2,
                   0.1,
                   0.3},
        // The first answer is judged; a different one later is only reported.
        SettleCase{"AnswersDiffer",
                   {answered("RR", 0.1), answered("RDLR", 0.1)},
                   "shortest",
                   "2 moves: shortest",
                   0.1,
                   0.1,
                   0.1,
                   true},
        SettleCase{"LaterRunTimesOut",
                   {answered("RR", 0.1), ended(RunEnd::kTimedOut, 1.5)},
                   "timed out",
                   "timed out (limit 1.5 s) in run 2 of 2",
                   0.8,
                   0.1,
                   1.5,
                   true},
        SettleCase{"TimedOut",
                   {ended(RunEnd::kTimedOut, 1.5)},
                   "timed out",
                   "timed out (limit 1.5 s)",
                   1.5,
                   1.5,
                   1.5},
        SettleCase{"ExitStatus",
                   {ended(RunEnd::kFailed, 0.01, 3)},
                   "failed",
                   "failed (status 3)",
                   0.01,
                   0.01,
                   0.01},
        SettleCase{"Signal",
                   {ended(RunEnd::kFailed, 0.01, 0, SIGSEGV)},
                   "failed",
                   "failed (signal 11, SIGSEGV)",
                   0.01,
                   0.01,
                   0.01},
        // /bin/sh ran the solver as its child, and the solver died of SIGSEGV.
        SettleCase{"SignalAsTheShellReportsIt",
                   {ended(RunEnd::kFailed, 0.01, 128 + SIGSEGV)},
                   "failed",
                   "failed (status 139, the shell's report of signal 11, SIGSEGV)",
                   0.01,
                   0.01,
                   0.01},
        SettleCase{"StreamEndedEarly",
                   {ended(RunEnd::kFailed, 0.01, 0, 0, false)},
                   "failed",
                   "failed (ended before its answer, status 0)",
                   0.01,
                   0.01,
                   0.01},
        SettleCase{"StreamGone",
                   {RunRecord{}},
                   "failed",
                   "failed (not run: the solver had ended)",
                   0,
                   0,
                   0}),
    [](const testing::TestParamInfo<SettleCase>& info) { return std::string(info.param.name); });

// The figures are out of order on purpose: the median CPU time, 0.03, is in the last run and the
// largest memory, 9000000, in the middle one. Taking the first run's figures, or the middle run's
// for both, would fail here.
TEST(SettleBoardUsage, CpuIsTheMedianAndMemoryTheLargest) {
  BoardResult result;
  settle_board(BoardRuns{{answered("RR", 0.1, 0.04, 5000000), answered("RR", 0.1, 0.02, 9000000),
                          answered("RR", 0.1, 0.03, 7000000)}},
               std::nullopt, judge, &result);
  EXPECT_DOUBLE_EQ(*result.cpu_seconds, 0.03);
  EXPECT_EQ(*result.max_rss_bytes, 9000000u);
  BoardResult streamed;
  // An answered run without usage must leave both figures empty, since a 0 would read as a
  // measurement.
  settle_board(BoardRuns{{ended(RunEnd::kAnswered, 0.1, 0, 0, false)}}, std::nullopt, judge,
               &streamed);
  EXPECT_FALSE(streamed.cpu_seconds.has_value());
  EXPECT_FALSE(streamed.max_rss_bytes.has_value());
}

// The keys in the order the JSON line must have them, which is also the order of the values in the
// expected text below.
constexpr char kJsonKeys[] =
    "line,board,distance,verdict,length,shortest,seconds,cpu_seconds,max_rss_bytes,runs,fastest,"
    "slowest,answers_differ,status,signal";

TEST(ResultLines, JsonReadsBackWithEveryKeyInOrder) {
  if (!python_available()) GTEST_SKIP() << "python3 reads the JSON";
  BoardResult failed;
  failed.line = 7;
  failed.board = "9523ED74-1B8A6FC";
  failed.shortest = 22;
  // A run killed by a signal has a signal (SIGKILL is 9) but no status, and no length either;
  // these absent values come back from python3 as None.
  settle_board(BoardRuns{{ended(RunEnd::kFailed, 0.5, 0, SIGKILL)}}, std::nullopt, judge, &failed);
  // The copy keeps line, board and shortest, so the two expected lines share those values. The tag
  // added next is what turns distance from None into 22.
  BoardResult good = failed;
  good.tag = 22;
  // Drops the 9 copied from the failed result, so that the None expected for signal does not rest
  // on settle_board clearing an earlier value.
  good.signal.reset();
  settle_board(BoardRuns{{answered("RR", 0.25, 0.125, 4096)}}, std::nullopt, judge, &good);
  EXPECT_EQ(read_json_lines(result_json_line(failed) + result_json_line(good), kJsonKeys),
            "7 9523ED74-1B8A6FC None failed None 22 0.5 0.0 0 1 0.5 0.5 False None 9\n"
            "7 9523ED74-1B8A6FC 22 shortest 2 22 0.25 0.125 4096 1 0.25 0.25 False None None\n");
  // A file name is any bytes: quotes, backslashes, tabs and bytes outside UTF-8 still parse.
  good.file = std::string("dir/\"q\"\\b\t\xff.txt");
  // The substr(4) cuts "line" off the key list and leaves ",board,...", which puts file right
  // after line. The byte \xff cannot occur in UTF-8, so it is expected back as EF BF BD, the
  // encoding of the replacement character U+FFFD.
  EXPECT_EQ(read_json_lines(result_json_line(good), "line,file" + std::string(kJsonKeys).substr(4),
                            "file"),
            "dir/\"q\"\\b\t\xEF\xBF\xBD.txt\n");
}

// A board at `distance` judged `verdict`, or ended `outcome` without an answer.
BoardResult at(int distance, Verdict verdict, double seconds, int length = 0) {
  BoardResult result;
  result.label = "line 0";
  result.shortest = distance;
  result.outcome = BoardOutcome::kAnswered;
  result.verdict = verdict;
  result.seconds = seconds;
  // Without a length the field keeps its initial state, as for a board that got no answer.
  if (length > 0) result.length = length;
  result.verdict_text = verdict_name(verdict);
  return result;
}

BoardResult at(int distance, BoardOutcome outcome, double seconds) {
  // The verdict passed here is a filler: once the outcome is not an answer, the name comes from
  // the outcome. The text must be set after the outcome, or it would still say "shortest".
  BoardResult result = at(distance, Verdict::kShortest, seconds);
  result.outcome = outcome;
  result.verdict_text = result_verdict_name(result);
  return result;
}

// Two distances: at 20 one shortest, one longer by 3, one timed out; at 22 one shortest and
// one failed.
std::vector<BoardResult> mixed_results() {
  // The distances are interleaved, so the summary has to group the boards itself and cannot rely
  // on neighbours belonging together.
  return {at(20, Verdict::kShortest, 0.1, 20), at(22, Verdict::kShortest, 0.2, 22),
          at(20, Verdict::kLonger, 0.3, 23), at(20, BoardOutcome::kTimedOut, 1.0),
          at(22, BoardOutcome::kFailed, 0.4)};
}

// The suboptimal setting changes how the longer answer at distance 20 counts: accepted, it is
// right and adds 23 - 20 = 3 excess moves; otherwise it is wrong and adds none. The times are the
// same both ways.
TEST(BenchSummary, CountsAndTimesByDistance) {
  for (const bool suboptimal : {false, true}) {
    SCOPED_TRACE(suboptimal ? "suboptimal" : "shortest only");
    BenchSummary summary(suboptimal);
    for (const BoardResult& result : mixed_results())
      summary.add(result);
    const std::map<int, SummaryRow> rows = summary.rows();
    ASSERT_EQ(rows.size(), 2u);
    const SummaryRow& twenty = rows.at(20);
    EXPECT_EQ(twenty.boards, 3);
    EXPECT_EQ(twenty.right, suboptimal ? 2 : 1);
    EXPECT_EQ(twenty.wrong, suboptimal ? 0 : 1);
    EXPECT_EQ(twenty.timed_out, 1);
    EXPECT_EQ(twenty.excess_moves, suboptimal ? 3 : 0);
    // The timed-out board's 1.0 s is among the times: the middle of 0.1, 0.3 and 1.0 is 0.3.
    EXPECT_DOUBLE_EQ(twenty.median_seconds, 0.3);
    EXPECT_DOUBLE_EQ(twenty.max_seconds, 1.0);
    const SummaryRow& twenty_two = rows.at(22);
    EXPECT_EQ(twenty_two.right, 1);
    // A failed board counts as wrong, not in a column of its own. Its time counts too: (0.2 + 0.4)
    // / 2 gives the median 0.3.
    EXPECT_EQ(twenty_two.wrong, 1);
    EXPECT_DOUBLE_EQ(twenty_two.median_seconds, 0.3);
    const SummaryRow totals = summary.totals();
    EXPECT_EQ(totals.boards, 5);
    EXPECT_DOUBLE_EQ(totals.median_seconds, 0.3);
    // Wrong and timed-out boards together: 1 + 1 at distance 20 and 1 at 22 make 3, or 2 when the
    // longer answer is accepted.
    EXPECT_EQ(summary.not_right(), suboptimal ? 2 : 3);
  }
  BenchSummary summary(false);
  for (const BoardResult& result : mixed_results())
    summary.add(result);
  EXPECT_EQ(summary.text(),
            "Distance 20: 3 boards, 1 right, 1 wrong, 1 timed out; median 0.300 s, max 1.00 s\n"
            "Distance 22: 2 boards, 1 right, 1 wrong, 0 timed out; median 0.300 s, max 0.400 s\n"
            "Bench: 5 boards, 2 right, 2 wrong, 1 timed out; median 0.300 s, max 1.00 s\n");
}

TEST(BenchPlot, OnePointABoardMarkedByVerdictInValidXml) {
  if (!python_available()) GTEST_SKIP() << "python3 reads the SVG";
  std::vector<BoardResult> results = mixed_results();
  results[0].label = "a&b <c>.txt: line 3";  // shown in the point's title
  BenchSummary summary(false);
  for (const BoardResult& result : results)
    summary.add(result);
  // A command with markup, a control byte and a byte outside UTF-8 in the title.
  const std::string svg =
      bench_plot_svg(results, summary, "vask --bench 'a < b && echo \"\x01\xfe\"'", false);
  const std::string points = svg_points(svg);
  // The failed board is marked wrong like the longer one, while the timed-out board has a mark of
  // its own. The label's & and < must come back unchanged after XML parsing, which needs them
  // escaped in the SVG.
  EXPECT_EQ(points,
            "right a&b <c>.txt: line 3: : shortest; 0.100 s\n"
            "right line 0: : shortest; 0.200 s\n"
            "wrong line 0: : longer; 0.300 s\n"
            "timed-out line 0: : timed out; 1.00 s\n"
            "wrong line 0: : failed; 0.400 s\n"
            "median 2\n");
  // Distances far apart (a tag far off is taken on trust): the axis keeps a few marks, not one
  // a move.
  std::vector<BoardResult> wide = {at(22, Verdict::kShortest, 0.1, 22),
                                   at(30000, Verdict::kNotAtTag, 0.1, 22)};
  BenchSummary wide_summary(false);
  for (const BoardResult& result : wide)
    wide_summary.add(result);
  const std::string wide_svg = bench_plot_svg(wide, wide_summary, "wide", false);
  size_t texts = 0;
  for (size_t at = wide_svg.find("<text"); at != std::string::npos;
       at = wide_svg.find("<text", at + 1))
    ++texts;
  // One mark a move from 22 to 30000 would be 29979 texts. The bound of 40 covers all text in the
  // plot, titles included, so it leaves room for a few more labels.
  EXPECT_LT(texts, 40u);
  EXPECT_EQ(lines_of(svg_points(wide_svg)).size(), 3u);  // two points and the median line
  // No boards at all (a bench stopped before its first): still a valid, empty plot.
  EXPECT_EQ(svg_points(bench_plot_svg({}, BenchSummary(false), "empty", false)), "");
}

TEST(SecondsText, ThreeSignificantDigits) {
  EXPECT_EQ(seconds_text(0.2041), "0.204 s");
  EXPECT_EQ(seconds_text(1.0), "1.00 s");
  EXPECT_EQ(seconds_text(12.34), "12.3 s");
  EXPECT_EQ(seconds_text(1234.7), "1235 s");
  EXPECT_EQ(seconds_text(0.0000412), "0.000041 s");
  // Five decimals, chosen from the unrounded value, would print 0.01000 with a digit too many; the
  // count has to follow the rounded value. Likewise 0.99995 below must not become 1.000.
  EXPECT_EQ(seconds_text(0.0099997), "0.0100 s");  // rounded up into the next decade
  EXPECT_EQ(seconds_text(0.99995), "1.00 s");
  // Zero has no leading digit to count from, so it takes the full six decimals.
  EXPECT_EQ(seconds_text(0), "0.000000 s");
}

}  // namespace
