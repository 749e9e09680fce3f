#include "console/filing.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/batch_file.h"
#include "console/status_screen.h"
#include "console/terminal.h"
#include "engine/exit_status.h"

namespace {

[[noreturn]] void fail(const char* message, const char* failed) {
  const int error = errno;
  std::printf("%s", message);
  wait_key();
  report_filing_failure(PlainFiling{error, failed, 0});
  std::exit(kExitFileError);
}

}  // namespace

void file_puzzles(const ListCell* list, int16_t level) {
  if (!batch_open(kBatchFileName)) fail(" ** file open error ** ", "open");
  std::printf("Filing %s", kBatchFileName);
  batch_write_level(list, level);
  if (!batch_close()) fail(" ** file write error ** ", "write");
  wait_key();
}

PlainFiling file_puzzles_plain(const ListCell* list, int16_t level) {
  if (!batch_open(kBatchFileName)) return PlainFiling{errno, "open", 0};
  const uint64_t boards = batch_write_level(list, level);
  if (!batch_close()) return PlainFiling{errno, "write", 0};
  return PlainFiling{0, nullptr, boards};
}

void report_filing_failure(const PlainFiling& filing) {
  // On a terminal the screen's last line has no line end: the message starts a line of its own.
  std::fflush(stdout);
  if (output_is_terminal() && isatty(STDERR_FILENO) == 1) std::fputs("\n", stderr);
  std::fprintf(stderr, "puzzles: cannot %s %s: %s\n", filing.failed, kBatchFileName,
               std::strerror(filing.error));
}
