// The process's own memory figures and limits, as the up-front checks read them.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "budget/memory_probe.h"

namespace {

// In the child: with address-space and data limits set, the figures read back; exits 0 when
// the limits are those set and the figures in use lie under them and grow with an allocation.
[[noreturn]] void read_under_limits() {
  const ProcessMemory before = process_memory();
  const uint64_t address = before.address_bytes + (uint64_t{512} << 20);
  const uint64_t data = before.data_bytes + (uint64_t{256} << 20);
  const rlimit as{address, address};
  const rlimit ds{data, data};
  if (setrlimit(RLIMIT_AS, &as) != 0 || setrlimit(RLIMIT_DATA, &ds) != 0) _exit(20);
  const ProcessMemory limited = process_memory();
  std::vector<char> block(uint64_t{64} << 20, 1);
  // The block must really be there when the figures are read: no compiler may elide it.
  asm volatile("" : : "r"(block.data()) : "memory");
  const ProcessMemory grown = process_memory();
  const bool right =
      limited.address_limit == address && limited.data_limit == data &&
      limited.resident_bytes > 0 && limited.address_bytes <= address &&
      limited.data_bytes <= data && grown.data_bytes >= limited.data_bytes + (uint64_t{64} << 20) &&
      grown.resident_bytes >= limited.resident_bytes + (uint64_t{60} << 20) && block[12345] == 1;
  std::fprintf(stderr, right ? "right\n" : "wrong\n");
  _exit(0);
}

TEST(ProcessMemory, ReadsTheLimitsAndWhatIsInUse) {
  const ProcessMemory now = process_memory();
  EXPECT_GT(now.resident_bytes, 0u);
  EXPECT_GE(now.address_bytes, now.data_bytes);
  EXPECT_EXIT(read_under_limits(), testing::ExitedWithCode(0), "^right\n$");
}

}  // namespace
