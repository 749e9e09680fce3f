#include "cli/stdout_error.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <iostream>

#include "engine/exit_status.h"

namespace {

int first_error = 0;

}  // namespace

void keep_stdout_error() {
  if (first_error == 0) first_error = errno;
}

int kept_stdout_error() {
  return first_error;
}

int finish_standard_output(const char* program, int status) {
  errno = 0;
  std::cout.flush();
  const bool flushed = std::fflush(stdout) == 0 && !std::cout.fail();
  const int flush_error = errno;
  const bool clean = flushed && !std::ferror(stdout);
  errno = 0;
  const bool closed = std::fclose(stdout) == 0;
  const int close_error = errno;
  if (clean && closed) return status;
  int error = !flushed ? flush_error : close_error;
  if (error == 0) error = kept_stdout_error();
  std::fprintf(stderr, "%s: cannot write standard output: %s\n", program,
               error != 0 ? std::strerror(error) : "a write failed");
  return kExitIoError;
}
