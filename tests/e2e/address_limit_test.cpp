// Both programs under an address-space limit (ulimit -v, prlimit --as): every run ends in its
// output, in the out-of-memory status 3 or, for puzzles, in the up-front refusal 6; never in a
// signal, never with a file left beside the old one. Worker threads reserve far more address
// space than they use, so these limits are met by thread starts first.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

constexpr uint64_t kMB = 1000 * 1000;

struct LimitedRun {
  const char* name;
  bool vask;  // vask --optimal reading the batch, else puzzles writing "out"
  std::vector<std::string> args;
};

void PrintTo(const LimitedRun& c, std::ostream* out) {
  *out << c.name;
}

// Twenty boards 30 moves from the goal, as records.
const std::string& batch() {
  static const std::string records =
      run_program(PUZZLES_BIN, {"--exact", "30", "--sample", "20", "--seed", "5", "-q", "-o", "-"},
                  "", RunOptions{})
          .out;
  return records;
}

ProgramRun run_limited(const LimitedRun& c, const std::string& dir, uint64_t limit) {
  return c.vask ? run_program(VASK_BIN, c.args, batch(),
                              RunOptions{.dir = dir, .address_limit_bytes = limit})
                : run_program(PUZZLES_BIN, c.args, "",
                              RunOptions{.dir = dir, .address_limit_bytes = limit});
}

class AddressLimit : public testing::TestWithParam<std::tuple<LimitedRun, uint64_t>> {
 protected:
  void SetUp() override {
#ifdef PUZZLES_SANITIZED
    GTEST_SKIP() << "the sanitizers reserve terabytes of address space";
#endif
  }
};

TEST_P(AddressLimit, EndsInTheOutputOrInOrder) {
  const auto& [c, limit] = GetParam();
  ASSERT_FALSE(batch().empty());
  // What the run gives without a limit.
  const std::string free_dir = new_temp_dir();
  const ProgramRun free = run_limited(c, free_dir, 0);
  ASSERT_EQ(free.status, 0) << free.err;
  const std::string expected = c.vask ? free.out : file_content(free_dir + "/out");

  const std::string dir = new_temp_dir();
  std::ofstream(dir + "/out") << "old";
  const ProgramRun run = run_limited(c, dir, limit);
  const std::set<int> allowed = c.vask ? std::set<int>{0, 3} : std::set<int>{0, 3, 6};
  EXPECT_TRUE(allowed.count(run.status)) << run.status << "\n" << run.err;
  if (run.status == 0) {
    EXPECT_EQ(c.vask ? run.out : file_content(dir + "/out"), expected);
  } else {
    EXPECT_EQ(file_content(dir + "/out"), "old");
    EXPECT_NE(run.err, "");
  }
  if (run.status == 3) {
    EXPECT_NE(run.err.find("memory"), std::string::npos) << run.err;
  }
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"out"}));
}

INSTANTIATE_TEST_SUITE_P(
    Runs, AddressLimit,
    testing::Combine(
        testing::Values(LimitedRun{"PuzzlesLayer", false, {"--exact", "22", "-q", "-o", "out"}},
                        LimitedRun{"PuzzlesLayerOnAskedThreads",
                                   false,
                                   {"--exact", "22", "-j", "15", "-q", "-o", "out"}},
                        LimitedRun{
                            "PuzzlesSampleByRejection",
                            false,
                            {"--exact", "40", "--sample", "50", "--seed", "1", "-q", "-o", "out"}},
                        LimitedRun{"VaskOptimal", true, {"--optimal", "-j", "15"}}),
        testing::Values(30 * kMB, 60 * kMB, 100 * kMB, 150 * kMB, 250 * kMB, 400 * kMB)),
    [](const auto& info) {
      return std::string(std::get<0>(info.param).name) + "Under" +
             std::to_string(std::get<1>(info.param) / kMB) + "MB";
    });

}  // namespace
