#include "progress/status_line.h"

#include <sys/ioctl.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {

constexpr char kReturn[] = "\r";
constexpr char kEraseToEnd[] = "\033[K";
constexpr char kLineFeed[] = "\n";

// The state of the one line, under `mutex`.
std::mutex mutex;
bool drawn = false;  // the line is on the terminal
int holds = 0;       // StatusLineHolds alive

// Writes the pieces to standard error whole, in one call where the terminal takes them so;
// false when a write fails. Takes no heap memory, so that progress drawn while memory runs out
// cannot end the run.
bool write_pieces(iovec* pieces, int count) {
  while (count > 0) {
    const ssize_t wrote = writev(STDERR_FILENO, pieces, count);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) return false;
    size_t left = static_cast<size_t>(wrote);
    while (count > 0 && left >= pieces->iov_len) {
      left -= pieces->iov_len;
      ++pieces;
      --count;
    }
    if (count > 0) {
      pieces->iov_base = static_cast<char*>(pieces->iov_base) + left;
      pieces->iov_len -= left;
    }
  }
  return true;
}

iovec piece(const char* data, size_t size) {
  return iovec{const_cast<char*>(data), size};
}

// How much of a drawn line the terminal on standard error shows on one row: one column short of
// its width, so that the cursor never reaches the last column, where a terminal wraps to the next
// row and a carriage return could no longer bring the cursor back to the line's start. All of
// `size` where the width cannot be read.
size_t row_room(size_t size) {
  winsize window{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &window) != 0 || window.ws_col < 2) return size;
  return std::min(size, static_cast<size_t>(window.ws_col) - 1);
}

// The callers hold `mutex`.
void erase_locked() {
  if (!drawn) return;
  iovec pieces[] = {piece(kReturn, 1), piece(kEraseToEnd, sizeof kEraseToEnd - 1)};
  write_pieces(pieces, 2);
  drawn = false;
}

// The write function of the stream that stands for stderr: the line goes, then the bytes.
ssize_t write_stderr(void*, const char* data, size_t size) {
  const std::lock_guard<std::mutex> lock(mutex);
  erase_locked();
  iovec pieces[] = {piece(data, size)};
  return write_pieces(pieces, 1) ? static_cast<ssize_t>(size) : 0;
}

// At exit, unless another thread is drawing that moment (it may be the one that never
// returns, and the exit must not wait for it).
void erase_at_exit() {
  std::unique_lock<std::mutex> lock(mutex, std::try_to_lock);
  if (lock.owns_lock()) erase_locked();
}

}  // namespace

void status_line_draw(const std::string& text) {
  const std::lock_guard<std::mutex> lock(mutex);
  if (holds > 0) return;
  iovec pieces[] = {piece(kReturn, 1), piece(text.data(), row_room(text.size())),
                    piece(kEraseToEnd, sizeof kEraseToEnd - 1)};
  write_pieces(pieces, 3);
  drawn = true;
}

void status_line_erase() {
  const std::lock_guard<std::mutex> lock(mutex);
  erase_locked();
}

void status_line_end(const std::string& text) {
  const std::lock_guard<std::mutex> lock(mutex);
  iovec pieces[] = {piece(kReturn, 1), piece(text.data(), text.size()),
                    piece(kEraseToEnd, sizeof kEraseToEnd - 1), piece(kLineFeed, 1)};
  write_pieces(pieces, 4);
  drawn = false;
}

void status_line_own_stderr() {
  if (isatty(STDERR_FILENO) != 1) return;
  std::fflush(stderr);
  const cookie_io_functions_t functions{nullptr, write_stderr, nullptr, nullptr};
  std::FILE* through = fopencookie(nullptr, "w", functions);
  if (through == nullptr) return;  // stderr stays as it was: messages may then meet a line
  setvbuf(through, nullptr, _IONBF, 0);
  stderr = through;
  std::atexit(erase_at_exit);
}

StatusLineHold::StatusLineHold(bool active) : active_(active) {
  if (!active_) return;
  const std::lock_guard<std::mutex> lock(mutex);
  ++holds;
  erase_locked();
}

StatusLineHold::~StatusLineHold() {
  if (!active_) return;
  const std::lock_guard<std::mutex> lock(mutex);
  --holds;
}
