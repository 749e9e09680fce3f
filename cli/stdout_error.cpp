#include "cli/stdout_error.h"

#include <cerrno>

namespace {

int first_error = 0;

}  // namespace

void keep_stdout_error() {
  if (first_error == 0) first_error = errno;
}

int kept_stdout_error() {
  return first_error;
}
