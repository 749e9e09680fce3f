#include "vask/batch_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vask/record_lines.h"

namespace {

// The lines of the regular file open at `fd` from `offset` on that hold something other than
// blanks or a comment; nullopt when it is not a regular file or cannot be read.
std::optional<uint64_t> count_record_lines(int fd, off_t offset) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  uint64_t count = 0;
  bool blank_so_far = true;  // the current line holds only blanks, tabs and CRs
  bool comment = false;
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    offset += got;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (!blank_so_far && !comment) ++count;
        blank_so_far = true;
        comment = false;
      } else if (blank_so_far && c != ' ' && c != '\t' && c != '\r') {
        blank_so_far = false;
        comment = c == '#';
      }
    }
  }
  if (!blank_so_far && !comment) ++count;
  return count;
}

}  // namespace

BatchInputs::BatchInputs(std::vector<std::string> paths, bool with_moves)
    : paths_(std::move(paths)), with_moves_(with_moves) {
  if (paths_.empty()) paths_.push_back("");
}

BatchInputs::~BatchInputs() {
  close_current();
}

void BatchInputs::close_current() {
  if (file_ != nullptr && file_ != stdin) std::fclose(file_);
  file_ = nullptr;
}

bool BatchInputs::open_next() {
  const std::string& path = paths_[next_path_++];
  line_.number = 0;
  line_.read_error = 0;
  if (path.empty() || path == "-") {
    file_ = stdin;
    name_ = "standard input";
    where_ = path.empty() ? "" : "standard input: ";
    if (isatty(STDIN_FILENO) == 1) {
      std::fprintf(stderr, "vask: reading %s from standard input, one a line, until Ctrl-D\n",
                   with_moves_ ? "boards and their moves" : "boards");
      std::fflush(stderr);
    }
    return true;
  }
  name_ = path;
  where_ = path + ": ";
  errno = 0;
  file_ = std::fopen(path.c_str(), "rb");
  if (file_ != nullptr) {
    struct stat st;
    // A folder opens for reading on Linux, and reading it fails with EISDIR: say so now.
    if (fstat(fileno(file_), &st) == 0 && S_ISDIR(st.st_mode)) {
      close_current();
      errno = EISDIR;
    }
  }
  return file_ != nullptr;
}

bool BatchInputs::next(BatchItem* item) {
  for (;;) {
    if (file_ == nullptr) {
      if (next_path_ == paths_.size()) return false;
      if (!open_next()) {
        input_failed_ = true;
        item->kind = BatchItem::Kind::kInputError;
        item->message = "vask: cannot open " + name_ + ": " + std::strerror(errno) + "\n";
        return true;
      }
    }
    if (!read_record_line(file_, &line_)) {
      const int error = line_.read_error;
      close_current();
      if (error != 0) {
        input_failed_ = true;
        item->kind = BatchItem::Kind::kInputError;
        item->message = "vask: cannot read " + name_ + ": " + std::strerror(error) + "\n";
        return true;
      }
      any_read_ = true;
      continue;
    }
    BatchRecord record;
    JudgedRecord judged;
    switch (judge_record_line(&line_, where_, with_moves_, &record, &judged)) {
      case RecordKind::kEmpty:
        continue;
      case RecordKind::kBad:
        item->kind = BatchItem::Kind::kBadLine;
        item->message = std::move(judged.message);
        return true;
      case RecordKind::kRecord:
        item->kind = BatchItem::Kind::kRecord;
        item->board = judged.board;
        item->has_tag = judged.has_tag;
        item->level = judged.level;
        item->numbers_form = judged.numbers_form;
        item->moves = std::move(judged.moves);
        item->message.clear();
        return true;
    }
  }
}

bool BatchInputs::reads_terminal() const {
  for (const std::string& path : paths_) {
    if ((path.empty() || path == "-") && isatty(STDIN_FILENO) == 1) return true;
  }
  return false;
}

std::optional<uint64_t> BatchInputs::count_lines() const {
  uint64_t total = 0;
  for (size_t k = 0; k < paths_.size(); ++k) {
    const std::string& path = paths_[k];
    std::optional<uint64_t> count;
    if (path.empty() || path == "-") {
      if (k < next_path_) return std::nullopt;  // already being read
      const off_t at = lseek(STDIN_FILENO, 0, SEEK_CUR);
      if (at < 0) return std::nullopt;
      count = count_record_lines(STDIN_FILENO, at);
    } else {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return std::nullopt;
      count = count_record_lines(fd, 0);
      close(fd);
    }
    if (!count) return std::nullopt;
    total += *count;
  }
  return total;
}
