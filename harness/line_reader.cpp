/*
 * Cuts raw reads into lines: read_some passes each buffer to add, which gathers the current line
 * in partial_ across reads, and end_line queues it for take_line. partial_started_ tells an
 * unfinished last line from no line at all.
 */
#include "harness/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

void LineReader::end_line() {
  // A cut line keeps its carriage returns, since its kept bytes do not reach the line's real end.
  while (!partial_.too_long && !partial_.text.empty() && partial_.text.back() == '\r')
    partial_.text.pop_back();
  lines_.push_back(std::move(partial_));
  partial_ = OutputLine{};
  partial_started_ = false;
}

void LineReader::add(const char* bytes, size_t count) {
  while (count > 0) {
    const char* feed = static_cast<const char*>(std::memchr(bytes, '\n', count));
    const size_t piece = feed != nullptr ? static_cast<size_t>(feed - bytes) : count;
    // This cannot underflow: partial_ never holds more than max_line_ bytes.
    const size_t room = max_line_ - partial_.text.size();
    if (piece > room) partial_.too_long = true;
    partial_.text.append(bytes, piece < room ? piece : room);
    partial_started_ = true;
    if (feed == nullptr) return;
    end_line();
    bytes += piece + 1;
    count -= piece + 1;
  }
}

LineReader::Read LineReader::read_some() {
  if (at_end_) return Read::kEnd;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = read(fd_, buffer, sizeof buffer);
    if (got > 0) {
      bytes_read_ += static_cast<size_t>(got);
      add(buffer, static_cast<size_t>(got));
      return Read::kData;
    }
    if (got < 0 && errno == EINTR) continue;
    if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return Read::kNothingYet;
    if (got < 0) read_error_ = errno;
    at_end_ = true;
    // A last line without a line feed is queued here; after a line feed nothing is started, so no
    // empty line is added.
    if (partial_started_) end_line();
    return Read::kEnd;
  }
}

void LineReader::read_available() {
  for (int reads = 0; reads < kMostReads && lines_.empty() && read_some() == Read::kData; ++reads) {
  }
}

bool LineReader::take_line(OutputLine* line) {
  if (lines_.empty()) return false;
  *line = std::move(lines_.front());
  lines_.pop_front();
  return true;
}
