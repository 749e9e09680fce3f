#include "support/json_lines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/program_run.h"

namespace {

constexpr char kPython[] = "/usr/bin/python3";

}  // namespace

bool python_available() {
  return access(kPython, X_OK) == 0;
}

std::string read_json_lines(const std::string& json_lines, const std::string& keys,
                            const std::string& shown) {
  const std::string script =
      "import json, sys\n"
      "keys = sys.argv[1].split(',')\n"
      "shown = sys.argv[2].split(',') if sys.argv[2] else keys\n"
      "for line in sys.stdin:\n"
      "    item = json.loads(line)\n"
      "    assert list(item) == keys, line\n"
      "    print(' '.join(str(item[k]) for k in shown))\n";
  const ProgramRun run =
      run_program(kPython, {"-c", script, keys, shown}, json_lines, RunOptions{});
  EXPECT_EQ(run.status, 0) << run.err << json_lines;
  return run.out;
}
