// The orderly end when memory runs out where no caller can catch it: an exception that reaches
// std::terminate from a thread ends the process with status 3, its line on stderr and the named
// new file of a replacement removed; any other exception still aborts.
#include "cli/thread_limits.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <new>
#include <set>
#include <stdexcept>
#include <string>
#include <system_error>
#include <thread>

#include "batch/replace_file.h"
#include "support/files.h"

namespace {

namespace fs = std::filesystem;

struct EscapeCase {
  const char* name;
  void (*raise)();
  const char* reason;  // expected in the line on stderr; null: an abort is expected
};

void PrintTo(const EscapeCase& c, std::ostream* out) {
  *out << c.name;
}

class EscapingException : public testing::TestWithParam<EscapeCase> {};

// In the child: a replacement with a named new file is open, then a thread lets `raise` escape.
[[noreturn]] void escape_from_a_thread(const std::string& dir, void (*raise)()) {
  stop_in_order_when_threads_fail("test: memory ran out: ", "; nothing was written", false);
  replace_file_try_unnamed = false;
  ReplaceFile file;
  if (replace_file_open(&file, (dir + "/out").c_str()) != 0) _exit(10);
  if (replace_file_write(&file, "new", 3) != 0) _exit(11);
  std::thread worker(raise);
  worker.join();
  _exit(0);
}

TEST_P(EscapingException, EndsInOrderOnlyWhenMemoryRanOut) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  const EscapeCase& c = GetParam();
  const std::string dir = new_temp_dir();
  std::ofstream(dir + "/out") << "old";
  if (c.reason != nullptr) {
    EXPECT_EXIT(escape_from_a_thread(dir, c.raise), testing::ExitedWithCode(3),
                std::string("^test: memory ran out: ") + c.reason + "; nothing was written\n$");
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir))
      names.insert(entry.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"out"}));
  } else {
    EXPECT_EXIT(escape_from_a_thread(dir, c.raise), testing::KilledBySignal(SIGABRT), "");
  }
  EXPECT_EQ(file_content(dir + "/out"), "old");
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EscapingException,
    testing::Values(
        EscapeCase{"TbbCouldNotStartAThread",
                   [] { throw std::runtime_error("pthread_create has failed: Resource busy"); },
                   "a thread could not be started \\(pthread_create has failed: Resource busy\\)"},
        EscapeCase{"StdThreadCouldNotStart",
                   [] {
                     throw std::system_error(
                         std::make_error_code(std::errc::resource_unavailable_try_again));
                   },
                   "a thread could not be started \\(.*\\)"},
        EscapeCase{"AllocationFailed", [] { throw std::bad_alloc(); }, "an allocation failed"},
        EscapeCase{"AnyOtherError", [] { throw std::logic_error("a fault"); }, nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
