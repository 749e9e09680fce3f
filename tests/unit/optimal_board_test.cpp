// vask's own path for a single board on a ladder whose last climb is a build started ahead, on
// the run's team of threads: the answer is the board's shortest solution whatever the build's
// progress when it comes, and once the climb started ahead is finished (cancelled when the answer
// came first) the table folder holds the split's files whole or none of them.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "bounds/bound_ladder.h"
#include "cli/thread_team.h"
#include "optimal/ida_star.h"
#include "support/files.h"
#include "tables/pattern_file.h"
#include "tables/pattern_source.h"
#include "vask/optimal_report.h"

namespace {

// 762 211 nodes on the plain bound.
constexpr char kBoard[] = "D36472F1E-C8A5B9";

TEST(OptimalBoard, AnswersWhileTheBuildStartedAheadRunsAndLeavesNoPartOfIt) {
  const std::string dir = new_temp_dir();
  TableRequest request;
  request.dir = dir;
  request.threads = BoundLadder::kAheadThreads;
  request.program = "vask";
  // One solve may spend 2 M nodes on the plain bound before the 6-6-3 build: the board spends a
  // quarter of that, starts the build ahead, and is answered on the plain bound before the
  // build can end.
  const std::vector<BoundStep> steps = {
      BoundStep{std::nullopt, false, 0, uint64_t{1} << 40},
      BoundStep{PatternSplit::k663, true, 2e6 / bound_node_rate(std::nullopt), 0}};
  const std::optional<OptimalSolution> plain = solve_optimal(pack_board(kBoard));
  ASSERT_TRUE(plain.has_value());
  ThreadTeam team(BoundLadder::kAheadThreads);
  int status = -1;
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  team.run([&] {
    BoundLadder ladder(steps, request);
    ASSERT_TRUE(ladder.worth_climbing_ahead(0));
    status = report_optimal_board(kBoard, false, 0, OutputFormat::kRecords,
                                  NumbersFrame::kBlankFirst, MoveConvention::kBlank, &ladder, true);
    ladder.finish_ahead();
  });
  const std::string out = testing::internal::GetCapturedStdout();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(status, 0);
  EXPECT_EQ(out, std::string(kBoard) + ": 45 moves " + plain->moves + "\n");
  std::set<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  names.erase("pattern.lock");
  const std::set<std::string> whole = {"pattern-123567.tbl", "pattern-9ABDEF.tbl",
                                       "pattern-48C.tbl"};
  EXPECT_TRUE(names.empty() || names == whole) << names.size() << " files";
  if (!names.empty()) {
    EXPECT_TRUE(pattern_tables_kept(PatternSplit::k663, dir));
  }
}

}  // namespace
