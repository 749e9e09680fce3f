// The cgroup part of the memory probe, on fake cgroup trees in a temporary folder: the unified
// (v2) layout, the older (v1) memory controller, the hybrid mount, and limits set in a cgroup
// above the process's own.
#include "budget/memory_probe.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "support/files.h"

namespace {

// Runs cgroup_memory_left on small trees of limit and usage files, handing it both the text of
// /proc/self/cgroup and the mount root, so the machine's own cgroups play no part. The path in
// that text leads to a folder under the root, and that folder and those above it may each set a
// limit. Each limit leaves its value minus the usage beside it, and the least of these is the
// result. A result of 0 means that no limit was found.
constexpr const char* kNoLimitV1 = "9223372036854771712";  // what v1 reports without a limit

struct ProbeCase {
  // Also the last part of the test's name, so it must be unique and hold only letters and digits.
  const char* name;
  const char* proc_cgroup;                                 // the text of /proc/self/cgroup
  std::vector<std::pair<std::string, std::string>> files;  // path under the mount root, text
  uint64_t expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// ProbeCase; without it a failure would print the struct's raw bytes.
void PrintTo(const ProbeCase& c, std::ostream* os) {
  *os << c.name;
}

class CgroupProbe : public testing::TestWithParam<ProbeCase> {};

TEST_P(CgroupProbe, LeastAllowanceOverTheCgroupAndItsAncestors) {
  const ProbeCase& c = GetParam();
  const std::string root = new_temp_dir();
  // With an empty root the paths below would start at "/", so the test ends before it writes
  // anything.
  ASSERT_FALSE(root.empty());
  for (const auto& [path, text] : c.files) {
    const std::filesystem::path file = root + "/" + path;
    // An ofstream does not create missing folders, so they must exist first.
    std::filesystem::create_directories(file.parent_path());
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // the probe reads it.
    std::ofstream(file) << text << "\n";
  }
  EXPECT_EQ(cgroup_memory_left(c.proc_cgroup, root.c_str()), c.expected);
}

// An own limit of "max" leaves the parent to decide: 1000 - 300 = 700. Usage of 1200 over a limit
// of 1000 gives 1, since 0 would read as no limit. In V1LimitInAnAncestor the 10 under cpuset must
// be ignored, which leaves 2000 - 500 = 1500. A v1 controller counts only by its whole name in the
// comma list: "blkio,memory" matches, "memory_x" does not. With both versions limiting, 3000 -
// 1000 = 2000 loses to 2500 - 1000 = 1500.
INSTANTIATE_TEST_SUITE_P(
    Trees, CgroupProbe,
    testing::Values(ProbeCase{"V2LimitInAnAncestor",
                              "0::/box/job\n",
                              {{"box/job/memory.max", "max"},
                               {"box/job/memory.current", "100"},
                               {"box/memory.max", "1000"},
                               {"box/memory.current", "300"}},
                              700},
                    ProbeCase{"V2OwnLimitIsTheLeast",
                              "0::/box/job\n",
                              {{"box/job/memory.max", "500"},
                               {"box/job/memory.current", "100"},
                               {"box/memory.max", "1000"},
                               {"box/memory.current", "300"}},
                              400},
                    ProbeCase{"V2LimitAtTheMountRoot",
                              "0::/\n",
                              {{"memory.max", "800"}, {"memory.current", "100"}},
                              700},
                    ProbeCase{"V2NoLimitAnywhere",
                              "0::/box/job\n",
                              {{"box/job/memory.max", "max"},
                               {"box/job/memory.current", "100"},
                               {"box/memory.max", "max"}},
                              0},
                    ProbeCase{"V2UsageOverTheLimitLeavesOneByte",
                              "0::/box\n",
                              {{"box/memory.max", "1000"}, {"box/memory.current", "1200"}},
                              1},
                    ProbeCase{"HybridUnifiedMount",
                              "0::/box\n",
                              {{"unified/box/memory.max", "5000"},
                               {"unified/box/memory.current", "1000"}},
                              4000},
                    ProbeCase{"V1LimitInAnAncestor",
                              "12:cpuset:/box/job\n5:memory:/box/job\n1:name=systemd:/box/job\n",
                              {{"memory/box/job/memory.limit_in_bytes", kNoLimitV1},
                               {"memory/box/job/memory.usage_in_bytes", "50"},
                               {"memory/box/memory.limit_in_bytes", "2000"},
                               {"memory/box/memory.usage_in_bytes", "500"},
                               {"cpuset/box/memory.limit_in_bytes", "10"}},
                              1500},
                    ProbeCase{"V1MemoryAmongOtherControllers",
                              "4:blkio,memory:/box\n",
                              {{"memory/box/memory.limit_in_bytes", "3000"},
                               {"memory/box/memory.usage_in_bytes", "1000"}},
                              2000},
                    ProbeCase{"V1ControllerOfAnotherName",
                              "4:memory_x:/box\n",
                              {{"memory/box/memory.limit_in_bytes", "3000"},
                               {"memory/box/memory.usage_in_bytes", "1000"}},
                              0},
                    ProbeCase{"V1AndV2BothLimitTheLeastCounts",
                              "5:memory:/box\n0::/box\n",
                              {{"memory/box/memory.limit_in_bytes", "3000"},
                               {"memory/box/memory.usage_in_bytes", "1000"},
                               {"box/memory.max", "2500"},
                               {"box/memory.current", "1000"}},
                              1500},
                    ProbeCase{"NoFiles", "0::/box/job\n", {}, 0}),
    [](const testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

}  // namespace
