#include "cli/process_start.h"

#include <fcntl.h>
#include <pthread.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "engine/exit_status.h"
#include "progress/status_line.h"

namespace {

// Opens /dev/null on `fd` when it is closed, in the direction that fails as a closed one.
void hold_standard_descriptor(int fd, int flags) {
  if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) return;
  const int opened = open("/dev/null", flags);
  if (opened < 0 || opened == fd) return;  // no /dev/null: the number stays free
  dup2(opened, fd);
  close(opened);
}

// Gives the threads the program starts itself (progress lines, watches) at least
// kStackNeedBytes of stack, where their default, taken from the stack limit at the process's
// start, is less.
void widen_thread_stacks() {
  pthread_attr_t attr;
  if (pthread_getattr_default_np(&attr) != 0) return;
  size_t size = 0;
  if (pthread_attr_getstacksize(&attr, &size) == 0 && size < kStackNeedBytes &&
      pthread_attr_setstacksize(&attr, kStackNeedBytes) == 0) {
    pthread_setattr_default_np(&attr);
  }
  pthread_attr_destroy(&attr);
}

// 0 when the main thread's stack may take kStackNeedBytes (raising the soft limit if need be),
// else kExitOutOfMemory after the line.
int check_stack(const char* program) {
  rlimit limit{};
  if (getrlimit(RLIMIT_STACK, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY ||
      limit.rlim_cur >= kStackNeedBytes) {
    return 0;
  }
  if (limit.rlim_max == RLIM_INFINITY || limit.rlim_max >= kStackNeedBytes) {
    limit.rlim_cur = kStackNeedBytes;
    if (setrlimit(RLIMIT_STACK, &limit) == 0) {
      widen_thread_stacks();
      return 0;
    }
  }
  std::fprintf(stderr,
               "%s: the stack limit is %llu KiB, below the %llu KiB the program needs "
               "(ulimit -s %llu)\n",
               program, static_cast<unsigned long long>(limit.rlim_cur >> 10),
               static_cast<unsigned long long>(kStackNeedBytes >> 10),
               static_cast<unsigned long long>(kStackNeedBytes >> 10));
  return kExitOutOfMemory;
}

}  // namespace

int start_process(const char* program) {
  hold_standard_descriptor(STDIN_FILENO, O_WRONLY);
  hold_standard_descriptor(STDOUT_FILENO, O_RDONLY);
  hold_standard_descriptor(STDERR_FILENO, O_RDONLY);
  status_line_own_stderr();
  return check_stack(program);
}
