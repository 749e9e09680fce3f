// vask --bench drives another solver: here shell scripts that answer with vask --optimal's
// moves, or with a fault on chosen boards. Each verdict is read back from the JSON by python3,
// the plot by python3's XML parser; the timings are checked only for bounds the measurement
// cannot miss (a sleep of 0.2 s is never measured shorter), with a generous ceiling that only
// a timer counting the wrong thing would pass.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/json_lines.h"
#include "support/program_run.h"

namespace {

constexpr char kJsonKeys[] =
    "line,board,distance,verdict,length,shortest,seconds,cpu_seconds,max_rss_bytes,runs,fastest,"
    "slowest,answers_differ,status,signal";

// Boards in every form a line takes: bare boards with their distance (from a sample of
// puzzles --exact), a record, a board in the numeric form, and a board without a tag (22
// moves away), which vask solves before the bench.
constexpr char kBoards[] =
    "13479268D5BAEFC- 20\n"
    "2374A6F815BC9DE- 20\n"
    "# a comment\n"
    "vask 123456789ABC-DEF Level_3\n"
    "4 1 10 6 8 5 15 0 12 9 3 2 13 14 11 7 22\n"
    "9523ED74-1B8A6FC\n"
    "5183A2746DBC9EF- 20\n";
constexpr int kBoardCount = 6;

// A solver's answer: vask --optimal's moves for the board on standard input, in the frame of
// the form the board came in (the last field of --format lines or numbers); `options` are
// --optimal's own (--moves tile: the tile's moves; --numbers blank-last: numbers read, and
// moves written, in that frame).
std::string optimal_answer(const std::string& options = "") {
  return "case \"$b\" in *' '*) f=numbers ;; *) f=lines ;; esac; "
         "echo \"$b\" | " +
         std::string(VASK_BIN) + " --optimal -q " + options + " --format $f | awk '{print $NF}'";
}

class VaskBench : public testing::Test {
 protected:
  void SetUp() override {
    if (!python_available()) GTEST_SKIP() << "python3 reads the JSON lines";
    dir_ = new_temp_dir();
    std::ofstream(dir_ + "/boards.txt") << kBoards;
  }

  // A script `name` in the scratch folder: per board it reads one line into $b and runs
  // `body`; with `stream` it does so for every line of its input.
  std::string script(const std::string& name, const std::string& body, bool stream = false) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n"
                        << (stream ? "while read b; do\n" : "read b\n") << body << "\n"
                        << (stream ? "done\n" : "");
    chmod(path.c_str(), 0755);
    return path;
  }

  ProgramRun bench(const std::vector<std::string>& args, const std::string& input = "") {
    std::vector<std::string> all = {"--bench"};
    all.insert(all.end(), args.begin(), args.end());
    return run_program(VASK_BIN, all, input, RunOptions{dir_, 0});
  }

  std::string dir_;
};

// "LINE VERDICT LENGTH SHORTEST" per board, as python3 reads the JSON.
std::map<std::string, std::string> verdicts(const std::string& json) {
  std::map<std::string, std::string> by_line;
  std::istringstream lines(read_json_lines(json, kJsonKeys, "line,verdict,length,shortest"));
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    by_line[line.substr(0, space)] = line.substr(space + 1);
  }
  return by_line;
}

const std::map<std::string, std::string> kAllShortest = {
    {"1", "shortest 20 20"}, {"2", "shortest 20 20"}, {"4", "shortest 3 3"},
    {"5", "shortest 22 22"}, {"6", "shortest 22 22"}, {"7", "shortest 20 20"}};

TEST_F(VaskBench, OptimalAnswersAreShortestInBothModes) {
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "--stream" : "per board");
    std::vector<std::string> args = {script("optimal", optimal_answer(), stream), "--format",
                                     "json", "boards.txt"};
    if (stream) args.push_back("--stream");
    const ProgramRun run = bench(args);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(verdicts(run.out), kAllShortest) << run.out;
    // The board without a tag has a distance of null and was judged against its solved length.
    EXPECT_NE(run.out.find("{\"line\":6,\"board\":\"9523ED74-1B8A6FC\",\"distance\":null,"),
              std::string::npos)
        << run.out;
    EXPECT_NE(run.err.find("vask: Bench: 6 boards, 6 right, 0 wrong, 0 timed out; median "),
              std::string::npos)
        << run.err;
  }
  // The text lines, in input order, and the summary on standard output.
  const ProgramRun text = bench({dir_ + "/optimal", "boards.txt"});
  EXPECT_EQ(text.status, 0) << text.err;
  const std::vector<std::string> lines = lines_of(text.out);
  ASSERT_EQ(lines.size(), 6u + 4u) << text.out;  // 6 boards, 3 distances, the totals
  EXPECT_EQ(lines[0].rfind("line 1: 13479268D5BAEFC- Level_20: 20 moves: shortest; ", 0), 0u);
  EXPECT_EQ(lines[4].rfind("line 6: 9523ED74-1B8A6FC: 22 moves: shortest; ", 0), 0u);
  EXPECT_EQ(lines[6].rfind("Distance 3: 1 board, 1 right, 0 wrong, 0 timed out; median ", 0), 0u);
  EXPECT_EQ(lines[9].rfind("Bench: 6 boards, 6 right, 0 wrong, 0 timed out; median ", 0), 0u);
}

// A detour on two boards, garbage on one, a sleep past the limit on one, status 3 on one; the
// others are still judged, in order.
TEST_F(VaskBench, AFaultySolverGetsTheRightVerdictForEachFault) {
  const std::string body =
      "case \"$b\" in\n"
      "  13479268D5BAEFC-) echo 'no moves here!' ;;\n"
      "  2374A6F815BC9DE-) sleep 30; echo - ;;\n"
      "  123456789ABC-DEF) exit 3 ;;\n"
      "  9523ED74-1B8A6FC|5183A2746DBC9EF-) echo \"$(" +
      optimal_answer() + ")LR\" ;;\n" + "  *) " + optimal_answer() + " ;;\nesac";
  const ProgramRun run = bench({script("faulty", body), "--timeout", "1", "--format", "json",
                                "--plot", "plot.svg", "boards.txt"});
  EXPECT_EQ(run.status, 4) << run.err;
  const std::map<std::string, std::string> expected = {
      {"1", "unreadable None 20"}, {"2", "timed out None 20"}, {"4", "failed None 3"},
      {"5", "shortest 22 22"},     {"6", "longer 24 22"},      {"7", "longer 22 20"}};
  EXPECT_EQ(verdicts(run.out), expected) << run.out;
  EXPECT_NE(run.out.find("\"verdict\":\"failed\",\"length\":null,\"shortest\":3,"),
            std::string::npos);
  EXPECT_NE(run.out.find("\"status\":3,\"signal\":null}"), std::string::npos) << run.out;
  // The timed-out board: stopped at the limit, not after the sleep.
  const std::string seconds = read_json_lines(run.out, kJsonKeys, "verdict,seconds");
  const size_t at = seconds.find("out ");
  ASSERT_NE(at, std::string::npos) << seconds;
  const double timed_out = std::atof(seconds.c_str() + at + 4);
  EXPECT_GE(timed_out, 1.0);
  EXPECT_LT(timed_out, 25.0);
  std::printf("timed-out board: %.3f s (limit 1 s)\n", timed_out);
  EXPECT_NE(run.err.find("vask: Bench: 6 boards, 1 right, 4 wrong, 1 timed out;"),
            std::string::npos)
      << run.err;
  // The plot: a point for each board, the wrong and the timed-out ones marked apart.
  const std::string points = svg_points(file_content(dir_ + "/plot.svg"));
  std::vector<std::string> kinds;
  for (const std::string& line : lines_of(points))
    kinds.push_back(line.substr(0, line.find(' ')));
  EXPECT_EQ(kinds, (std::vector<std::string>{"wrong", "timed-out", "wrong", "right", "wrong",
                                             "wrong", "median"}))
      << points;
}

// The times of a solver that sleeps 0.2 s and answers: never less than the sleep, per board and
// as the median of three runs; and, since the boards run one after another inside vask's own
// lifetime, every run's seconds together come to no more than the whole vask process took,
// which a timer counting from the bench's start (or over other boards) would exceed whatever
// the machine's load: six boards counted so would add up to 0.2 + 0.4 + ... + 1.2 s.
TEST_F(VaskBench, TheSecondsAreTheSolversOwn) {
  const std::string sleeper = script("sleeper", "sleep 0.2; echo -");
  for (const std::vector<std::string>& extra :
       std::vector<std::vector<std::string>>{{}, {"--runs", "3"}, {"--stream"}}) {
    SCOPED_TRACE(extra.empty() ? "one run" : extra[0]);
    std::vector<std::string> args = {
        extra.size() == 1 ? script("sleeper-stream", "sleep 0.2; echo -", true) : sleeper,
        "--format", "json", "boards.txt"};
    args.insert(args.end(), extra.begin(), extra.end());
    const auto start = std::chrono::steady_clock::now();
    const ProgramRun run = bench(args);
    const double whole =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_EQ(run.status, 4) << run.err;  // "-" solves none of these boards
    const std::string figures = read_json_lines(run.out, kJsonKeys, "seconds,fastest,slowest,runs");
    std::istringstream lines(figures);
    int boards = 0;
    double all_runs = 0;
    for (double seconds, fastest, slowest; lines >> seconds >> fastest >> slowest;) {
      int runs = 0;
      lines >> runs;
      ++boards;
      EXPECT_EQ(runs, extra.size() == 2 ? 3 : 1);
      EXPECT_GE(fastest, 0.2);
      EXPECT_LE(fastest, seconds);
      EXPECT_LE(seconds, slowest);
      // One run is its seconds; three are the fastest, the median and the slowest.
      all_runs += runs == 3 ? fastest + seconds + slowest : seconds;
    }
    EXPECT_EQ(boards, kBoardCount) << figures;
    EXPECT_LE(all_runs, whole) << figures;
    std::printf("%s: %s(vask took %.3f s)\n", extra.empty() ? "one run" : extra[0].c_str(),
                figures.c_str(), whole);
  }
}

TEST_F(VaskBench, SuboptimalCountsAnyLegalSolutionAndItsExcess) {
  const std::string detour =
      script("detour", "case \"$b\" in *' '*) " + optimal_answer() + " ;; *) echo \"$(" +
                           optimal_answer() + ")LR\" ;; esac");
  const ProgramRun strict = bench({detour, "boards.txt"});
  EXPECT_EQ(strict.status, 4) << strict.err;
  EXPECT_NE(strict.out.find("line 1: 13479268D5BAEFC- Level_20: 22 moves: solves, 2 moves "
                            "longer than the shortest (20); "),
            std::string::npos)
      << strict.out;
  EXPECT_NE(strict.out.find("Bench: 6 boards, 1 right, 5 wrong, 0 timed out;"), std::string::npos)
      << strict.out;
  const ProgramRun lenient = bench({detour, "--suboptimal", "boards.txt"});
  EXPECT_EQ(lenient.status, 0) << lenient.err;
  EXPECT_NE(lenient.out.find("Bench: 6 boards, 6 right (5 longer, 10 moves over the shortest), 0 "
                             "wrong, 0 timed out;"),
            std::string::npos)
      << lenient.out;
}

// --give numbers hands every board over in the numeric form, and the answers are read in its
// frame; with -j 3 the lines come in input order all the same.
TEST_F(VaskBench, GivenFormAndSeveralSolversAtOnce) {
  const std::string solver = script("optimal", optimal_answer());
  const ProgramRun numbers =
      bench({solver, "--give", "numbers", "-j", "3", "--format", "json", "boards.txt"});
  EXPECT_EQ(numbers.status, 0) << numbers.err;
  EXPECT_EQ(verdicts(numbers.out), kAllShortest) << numbers.out;
  // --give board on the numeric line: the solver sees our notation.
  const ProgramRun seen = bench({script("echo", "echo \"$b\" >&2; echo -"), "--give", "board"},
                                "4 1 10 6 8 5 15 0 12 9 3 2 13 14 11 7\n");
  EXPECT_EQ(seen.err.rfind("9523ED74-1B8A6FC\n", 0), 0u) << seen.err;
}

// Solvers of the other conventions, each right when the bench is told its convention: the
// answers are read with --moves, the boards given (and their answers read) in the frame of
// --numbers; the same solvers read the default way are wrong, and the tile solver gets the hint
// that names --moves tile. Boards here are in our notation, and one line of blank-last numbers
// (123456789ABCDE-F, one move away, as the definition of that frame writes it).
struct Convention {
  const char* name;
  std::string solver_options;              // --optimal's, for the solver
  std::vector<std::string> bench_options;  // --bench's, that make it right
  std::vector<std::string> untold;         // --bench's, that leave out the convention
  std::string hint;                        // what the bench says with `untold` ("" for nothing)
};

void PrintTo(const Convention& c, std::ostream* os) {
  *os << c.name;
}

class VaskBenchConvention : public VaskBench, public testing::WithParamInterface<Convention> {};

constexpr char kOurBoards[] =
    "13479268D5BAEFC- 20\n"
    "vask 123456789ABC-DEF Level_3\n"
    "9523ED74-1B8A6FC\n";

TEST_P(VaskBenchConvention, RightWhenToldItsConvention) {
  const Convention& c = GetParam();
  std::ofstream(dir_ + "/ours.txt") << kOurBoards;
  const std::map<std::string, std::string> shortest = {
      {"1", "shortest 20 20"}, {"2", "shortest 3 3"}, {"3", "shortest 22 22"}};
  for (const bool stream : {false, true}) {
    SCOPED_TRACE(stream ? "--stream" : "per board");
    const std::string solver =
        script(stream ? "stream" : "solver",
               "echo \"$b\" >> seen.txt; " + optimal_answer(c.solver_options), stream);
    std::vector<std::string> args = {solver, "--format", "json", "ours.txt"};
    if (stream) args.push_back("--stream");
    std::vector<std::string> told = args, untold = args;
    told.insert(told.end(), c.bench_options.begin(), c.bench_options.end());
    untold.insert(untold.end(), c.untold.begin(), c.untold.end());
    // Read in the other frame, a board is refused by the solver, which then writes no line: in a
    // stream it is waited for up to the time limit (a generous one where it answers).
    untold.insert(untold.end(), {"--timeout", "2"});
    told.insert(told.end(), {"--timeout", "60"});
    const ProgramRun right = bench(told);
    EXPECT_EQ(right.status, 0) << right.err;
    EXPECT_EQ(verdicts(right.out), shortest) << right.out;
    const ProgramRun wrong = bench(untold);
    EXPECT_EQ(wrong.status, 4) << wrong.err;
    EXPECT_EQ(verdicts(wrong.out).size(), shortest.size()) << wrong.out;
    for (const auto& [line, verdict] : verdicts(wrong.out))
      EXPECT_EQ(verdict.find("shortest "), std::string::npos) << line << ": " << verdict;
    if (!c.hint.empty()) {
      EXPECT_NE(wrong.err.find(c.hint), std::string::npos) << wrong.err;
      EXPECT_EQ(right.err.find("try --moves"), std::string::npos) << right.err;
    }
  }
  // A line of sixteen numbers is read in the frame of --numbers too.
  const std::vector<std::string>& told = c.bench_options;
  if (std::find(told.begin(), told.end(), "blank-last") != told.end()) {
    unlink((dir_ + "/seen.txt").c_str());
    std::vector<std::string> args = {dir_ + "/solver"};
    args.insert(args.end(), told.begin(), told.end());
    const ProgramRun one = bench(args, "1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 15 1\n");
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(one.out.rfind("line 1: 123456789ABCDE-F Level_1: 1 move: shortest; ", 0), 0u)
        << one.out;
    EXPECT_EQ(file_content(dir_ + "/seen.txt"), "1 2 3 4 5 6 7 8 9 10 11 12 13 14 0 15\n");
  }
}

INSTANTIATE_TEST_SUITE_P(
    Solvers, VaskBenchConvention,
    testing::Values(
        Convention{"TileMoves",
                   "--moves tile",
                   {"--moves", "tile"},
                   {},
                   "vask: 3 wrong solutions are shortest read as the tile's moves: try --moves "
                   "tile"},
        Convention{"BlankLastNumbers",
                   "--numbers blank-last",
                   {"--give", "numbers", "--numbers", "blank-last"},
                   {"--give", "numbers"},
                   ""},
        Convention{"BlankLastNumbersTileMoves",
                   "--numbers blank-last --moves tile",
                   {"--give", "numbers", "--numbers", "blank-last", "--moves", "tile"},
                   {"--give", "numbers", "--moves", "tile"},
                   ""}),
    [](const testing::TestParamInfo<Convention>& info) { return std::string(info.param.name); });

// Tags a bench takes on trust that an answer proves wrong, on a board 22 moves away: above its
// shortest length (a shorter answer), of the other parity (every solution of a board has the
// parity of its distance, so a shortest answer would otherwise be "1 move longer"), and below
// 0. Each line is "not at its tag", as --check says; wrong under --suboptimal too.
TEST_F(VaskBench, AnAnswerThatProvesItsTagWrongIsNotAtItsTag) {
  const std::string solver = script("optimal", optimal_answer());
  const std::vector<std::string> tags = {"24", "21", "23", "Level_-2"};
  std::string input;
  for (const std::string& tag : tags)
    input += "9523ED74-1B8A6FC " + tag + "\n";
  input += "123456789ABCDE-F 1\n";
  for (const std::vector<std::string>& extra :
       std::vector<std::vector<std::string>>{{}, {"--suboptimal"}}) {
    std::vector<std::string> args = {solver};
    args.insert(args.end(), extra.begin(), extra.end());
    const ProgramRun run = bench(args, input);
    EXPECT_EQ(run.status, 4) << run.err;
    const std::vector<std::string> lines = lines_of(run.out);
    ASSERT_GE(lines.size(), tags.size()) << run.out;
    for (size_t k = 0; k < tags.size(); ++k) {
      const std::string tag = tags[k].rfind("Level_", 0) == 0 ? tags[k] : "Level_" + tags[k];
      EXPECT_EQ(lines[k].rfind("line " + std::to_string(k + 1) + ": 9523ED74-1B8A6FC " + tag +
                                   ": 22 moves: not at its tag (shortest at most 22); ",
                               0),
                0u)
          << lines[k];
    }
    EXPECT_NE(run.out.find("Bench: 5 boards, 1 right"), std::string::npos) << run.out;
    EXPECT_NE(run.out.find(", 4 wrong, 0 timed out;"), std::string::npos) << run.out;
  }
  const ProgramRun json = bench({solver, "--format", "json"}, "9523ED74-1B8A6FC 24\n");
  EXPECT_EQ(verdicts(json.out), (std::map<std::string, std::string>{{"1", "not at its tag 22 24"}}))
      << json.out;
}

// Boards of 3x3 under --size 3x3: near the goal, and the two published boards at the 8-puzzle's
// diameter, 31 moves, one of them untagged, so that its shortest length comes from the size's
// table. A solver that asks vask --size 3x3 --optimal is right in both modes and given either
// form; one that adds a detour is judged longer, and one that names the tile's moves gets the
// hint.
TEST_F(VaskBench, ASmallSizeIsJudgedAgainstItsTable) {
  std::ofstream(dir_ + "/three.txt") << "1234567-8 1\n1234-6758 2\n8672543-1 31\n64785-321\n";
  const std::string answer = optimal_answer("--size 3x3");
  const std::map<std::string, std::string> shortest = {{"1", "shortest 1 1"},
                                                       {"2", "shortest 2 2"},
                                                       {"3", "shortest 31 31"},
                                                       {"4", "shortest 31 31"}};
  for (const bool stream : {false, true}) {
    for (const bool numbers : {false, true}) {
      SCOPED_TRACE(std::string(stream ? "--stream" : "per board") + (numbers ? ", numbers" : ""));
      unlink((dir_ + "/seen.txt").c_str());
      std::vector<std::string> args = {
          script(stream ? "stream" : "solver", "echo \"$b\" >> seen.txt; " + answer, stream),
          "--size",
          "3x3",
          "--format",
          "json",
          "three.txt"};
      if (stream) args.push_back("--stream");
      if (numbers) args.insert(args.end(), {"--give", "numbers"});
      const ProgramRun run = bench(args);
      EXPECT_EQ(run.status, 0) << run.err;
      EXPECT_EQ(verdicts(run.out), shortest) << run.out;
      // 1234567-8 in the blank-first numbers of nine squares: a half turn, tile t named 9 - t.
      EXPECT_EQ(lines_of(file_content(dir_ + "/seen.txt"))[0],
                numbers ? "1 0 2 3 4 5 6 7 8" : "1234567-8");
    }
  }
  const ProgramRun detour =
      bench({script("detour", "echo \"$(" + answer + ")LR\""), "--size", "3x3", "three.txt"});
  EXPECT_EQ(detour.status, 4) << detour.err;
  EXPECT_NE(detour.out.find("line 4: 64785-321: 33 moves: solves, 2 moves longer than the "
                            "shortest (31); "),
            std::string::npos)
      << detour.out;
  EXPECT_NE(detour.out.find("Bench: 4 boards, 0 right, 4 wrong, 0 timed out;"), std::string::npos)
      << detour.out;
  const ProgramRun tile = bench(
      {script("tile", optimal_answer("--size 3x3 --moves tile")), "--size", "3x3", "three.txt"});
  EXPECT_EQ(tile.status, 4) << tile.err;
  EXPECT_NE(tile.err.find("vask: 4 wrong solutions are shortest read as the tile's moves: try "
                          "--moves tile\n"),
            std::string::npos)
      << tile.err;
}

TEST_F(VaskBench, ACommandTheShellCannotFindIsOneLine) {
  const ProgramRun run = bench({"no-such-solver-h", "boards.txt"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("vask: --bench: /bin/sh found nothing to run in 'no-such-solver-h' "
                         "(status 127: not found)\n"),
            std::string::npos)
      << run.err;
  const ProgramRun plot = bench({"echo -", "--plot", "no/such/folder/plot.svg", "boards.txt"});
  EXPECT_EQ(plot.status, 1);
  EXPECT_NE(plot.err.find("vask: cannot write no/such/folder/plot.svg: No such file or directory"),
            std::string::npos)
      << plot.err;
}

TEST_F(VaskBench, ThePlotReplacesAFileWhole) {
  std::ofstream(dir_ + "/plot.svg") << std::string(100000, 'x');
  const ProgramRun run =
      bench({script("optimal", optimal_answer()), "--plot", "plot.svg", "boards.txt"});
  EXPECT_EQ(run.status, 0) << run.err;
  const std::string svg = file_content(dir_ + "/plot.svg");
  EXPECT_EQ(svg.find('x' + std::string(99, 'x')), std::string::npos);
  EXPECT_EQ(lines_of(svg_points(svg)).size(), static_cast<size_t>(kBoardCount) + 1);
}

struct Refusal {
  const char* name;
  std::vector<std::string> args;
  std::string message;
};

void PrintTo(const Refusal& r, std::ostream* os) {
  *os << r.name;
}

class VaskBenchRefusal : public testing::TestWithParam<Refusal> {};

TEST_P(VaskBenchRefusal, OneLineAndStatus2) {
  const ProgramRun run = run_program(VASK_BIN, GetParam().args, "", RunOptions{});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "vask: " + GetParam().message + "\nTry 'vask --help'.\n");
}

INSTANTIATE_TEST_SUITE_P(
    Options, VaskBenchRefusal,
    testing::Values(
        Refusal{"NoCommand",
                {"--bench", " "},
                "--bench needs a command, run through /bin/sh -c: --bench './solver'"},
        Refusal{"WithCheck", {"--check", "--bench", "x"}, "--bench does not go with --check"},
        Refusal{"StreamAlone", {"--stream"}, "--stream needs --bench"},
        Refusal{"PlotAlone", {"--optimal", "--plot", "p.svg"}, "--plot needs --bench"},
        Refusal{"RunsInAStream",
                {"--bench", "x", "--stream", "--runs", "2"},
                "--runs does not go with --stream (each board is given to the solver once)"},
        Refusal{"ZeroTimeout",
                {"--bench", "x", "--timeout", "0"},
                "--timeout needs seconds above 0 (at most a week), not '0'"},
        Refusal{"BadGive",
                {"--bench", "x", "--give", "tiles"},
                "--give needs board or numbers, not 'tiles'"},
        Refusal{"LinesFormat",
                {"--bench", "x", "--format", "lines"},
                "--format of --bench needs records or json, not 'lines'"}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

TEST(VaskBenchBoard, ABoardArgumentIsRefused) {
  const ProgramRun run =
      run_program(VASK_BIN, {"--bench", "x", "9523ED74-1B8A6FC"}, "", RunOptions{});
  EXPECT_EQ(run.status, 2);
  EXPECT_NE(run.err.find("--bench reads its boards from files or standard input"),
            std::string::npos)
      << run.err;
}

// Ctrl-C, Ctrl-\ or SIGTERM while the second board's solver sleeps: it is ended with its group,
// the line and summary of the first board are written, the plot holds that board, and vask ends
// by the signal (without a core file for SIGQUIT: its size limit is 0).
TEST_F(VaskBench, CtrlCEndsTheSolverAndSumsUpTheBoardsDone) {
  const std::string solver = script("slow", "case \"$b\" in 2374A6F815BC9DE-) echo $$ > " + dir_ +
                                                "/pid; sleep 30 ;; esac; echo -");
  for (const int signal : {SIGINT, SIGQUIT, SIGTERM}) {
    SCOPED_TRACE(strsignal(signal));
    unlink((dir_ + "/pid").c_str());
    int out[2];
    ASSERT_EQ(pipe(out), 0);
    const pid_t pid = fork();
    if (pid == 0) {
      dup2(out[1], STDOUT_FILENO);
      close(out[0]);
      const int err = open((dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(err, STDERR_FILENO);
      if (chdir(dir_.c_str()) != 0) _exit(126);
      const rlimit no_core{0, 0};
      setrlimit(RLIMIT_CORE, &no_core);
      execl(VASK_BIN, VASK_BIN, "--bench", solver.c_str(), "--plot", "plot.svg", "boards.txt",
            static_cast<char*>(nullptr));
      _exit(127);
    }
    close(out[1]);
    std::string text = read_until(out[0], "\n");
    // The second board's solver has started once it has written its process id.
    for (int k = 0; k < 1000 && file_content(dir_ + "/pid").empty(); ++k)
      usleep(10000);
    kill(pid, signal);
    text += read_until(out[0], "");
    close(out[0]);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == signal) << status;
    const std::vector<std::string> lines = lines_of(text);
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_EQ(lines[0].rfind("line 1: 13479268D5BAEFC- Level_20: 0 moves: legal, does not reach "
                             "the goal (shortest 20); ",
                             0),
              0u);
    EXPECT_EQ(lines[2].rfind("Bench: 1 board, 0 right, 1 wrong, 0 timed out;", 0), 0u) << text;
    EXPECT_NE(file_content(dir_ + "/err").find("vask: interrupted: 1 of 6 boards done\n"),
              std::string::npos);
    EXPECT_EQ(lines_of(svg_points(file_content(dir_ + "/plot.svg"))).size(), 2u);
    // The sleeping solver was ended with its group (a SIGKILL takes effect when it next runs,
    // and its zombie waits for init: either way it runs no more).
    const pid_t shell = static_cast<pid_t>(std::atol(file_content(dir_ + "/pid").c_str()));
    ASSERT_GT(shell, 0);
    const auto gone = [shell] {
      const std::string stat = file_content("/proc/" + std::to_string(shell) + "/stat");
      return stat.empty() || stat.find(") Z ") != std::string::npos;
    };
    for (int k = 0; k < 1000 && !gone(); ++k)
      usleep(10000);
    EXPECT_TRUE(gone()) << "the solver's shell still sleeps";
  }
}

// Standard output a pipe without a reader: the first line cannot be written, and vask ends by
// SIGPIPE, quietly, as without --bench (the bench ignores the signal while its solvers run, so
// that it can end them first).
TEST_F(VaskBench, AStandardOutputWithoutAReaderEndsItBySigpipe) {
  int out[2];
  ASSERT_EQ(pipe(out), 0);
  close(out[0]);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    const int err = open((dir_ + "/err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(err, STDERR_FILENO);
    if (chdir(dir_.c_str()) != 0) _exit(126);
    signal(SIGPIPE, SIG_DFL);
    execl(VASK_BIN, VASK_BIN, "--bench", "echo -", "boards.txt", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
  EXPECT_EQ(file_content(dir_ + "/err"), "");
}

// On a terminal (the pseudo-terminal of script(1)) the bench shows how many boards are done
// and the time left; without one it shows nothing.
TEST_F(VaskBench, ProgressWithTheTimeLeftOnATerminal) {
  const std::string command =
      std::string(VASK_BIN) + " --bench 'sleep 0.3; echo -' boards.txt > out.txt";
  const ProgramRun shown =
      run_program("/usr/bin/script", {"-qec", command, "/dev/null"}, "", RunOptions{dir_, 0});
  EXPECT_EQ(shown.status, 4) << shown.out;
  EXPECT_NE(shown.out.find("vask: 0 of 6 records"), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find(" left, "), std::string::npos) << shown.out;
  const ProgramRun piped = bench({"sleep 0.3; echo -", "boards.txt"});
  EXPECT_EQ(piped.err.find("records"), std::string::npos) << piped.err;
}

}  // namespace
