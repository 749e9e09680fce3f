#include "support/measured_memory.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "optimal/distance_test.h"
#include "optimal/ida_star.h"
#include "sampler/sampler.h"

uint64_t anonymous_bytes_now() {
  // Read with plain calls into a buffer on the stack, so that the reading itself allocates
  // nothing; from smaps_rollup, which counts the pages mapped now (VmRSS of /proc/self/status
  // lags what each thread touched by up to 64 pages).
  char text[4096];
  const int fd = open("/proc/self/smaps_rollup", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return 0;
  const ssize_t n = read(fd, text, sizeof text - 1);
  close(fd);
  text[n > 0 ? n : 0] = '\0';
  const char* field = std::strstr(text, "\nAnonymous:");
  return field == nullptr ? 0 : std::strtoull(field + 11, nullptr, 10) * 1024;
}

uint64_t measure_in_child(const std::function<uint64_t()>& measure) {
  int fds[2];
  if (pipe(fds) != 0) return kUnmeasured;
  std::fflush(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const uint64_t value = measure();
    const bool written = write(fds[1], &value, sizeof value) == sizeof value;
    _exit(written ? 0 : 1);
  }
  close(fds[1]);
  uint64_t value = kUnmeasured;
  if (pid < 0 || read(fds[0], &value, sizeof value) != sizeof value) value = kUnmeasured;
  close(fds[0]);
  int status = 0;
  if (pid > 0) waitpid(pid, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0 ? value : kUnmeasured;
}

namespace {

// Tests four candidates of the depth's parity at `depth` with `test`.
void test_candidates(DistanceTest* test, int depth) {
  int tested = 0;
  for (uint64_t n = 0; tested < 4; ++n) {
    const PackedBoard board = candidate_board(7, n);
    if (solution_parity(board) != depth % 2) continue;
    test->at_distance(board, depth);
    ++tested;
  }
}

}  // namespace

uint64_t distance_test_bytes(int depth, const PatternTables* tables) {
  {
    DistanceTest warm(tables);
    test_candidates(&warm, depth);
  }
  return measure_in_child([&] {
    DistanceTest test(tables);
    const uint64_t before = anonymous_bytes_now();
    test_candidates(&test, depth);
    const uint64_t after = anonymous_bytes_now();
    return after > before ? after - before : 0;
  });
}
