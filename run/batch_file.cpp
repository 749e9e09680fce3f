/*
 * Filters the list by g and writes the matching boards through one static buffer straight to a
 * descriptor. A write error only sets a flag, which file_puzzles checks once after closing, so the
 * loop needs no error handling of its own.
 */
#include "run/batch_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "console/status_screen.h"
#include "run/exit_status.h"

namespace {

// The file's output buffer lives here, not on the heap.
struct BatchWriter {
  int fd;
  bool failed;
  size_t used;
  char buffer[1 << 16];
};

BatchWriter writer;

void flush_writer() {
  const char* data = writer.buffer;
  size_t left = writer.used;
  while (left > 0 && !writer.failed) {
    const ssize_t n = write(writer.fd, data, left);
    if (n < 0 && errno == EINTR) continue;
    // A write that accepts nothing counts as failure too, since retrying it could loop forever.
    if (n <= 0) {
      writer.failed = true;
      break;
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  // Emptied even after a failure, so put_text has room and can run on harmlessly.
  writer.used = 0;
}

// Appends text, each '\n' as CR LF, as a text-mode stream does on MS-DOS.
void put_text(const char* text) {
  for (; *text != '\0'; ++text) {
    // Keeps two bytes free because a newline becomes two.
    if (writer.used + 2 > sizeof writer.buffer) flush_writer();
    if (*text == '\n') writer.buffer[writer.used++] = '\r';
    writer.buffer[writer.used++] = *text;
  }
}

[[noreturn]] void fail(const char* message) {
  std::printf("%s", message);
  wait_key();
  std::exit(kExitFileError);
}

}  // namespace

void file_puzzles(ListCell* list, int16_t level) {
  const int fd = open(kBatchFileName, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(" ** file open error ** ");
  std::printf("Filing %s", kBatchFileName);
  writer.fd = fd;
  writer.failed = false;
  writer.used = 0;
  for (const ListCell* cell = list; cell != nullptr; cell = cell->next) {
    const StateRecord* r = cell->state;
    if (r->g != level) continue;
    char record[64];
    std::snprintf(record, sizeof record, "\nvask %s Level_%d", r->board, level);
    put_text(record);
  }
  flush_writer();
  // Closing can report a delayed write error, so its result counts as well.
  if (close(fd) != 0) writer.failed = true;
  if (writer.failed) fail(" ** file write error ** ");
  wait_key();
}
