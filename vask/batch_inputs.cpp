#include "vask/batch_inputs.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "vask/check_lines.h"
#include "vask/record_lines.h"

namespace {

// True for the first field of a summary line that vask writes, which --check skips.
bool summary_field(const std::string& field) {
  return field == "Records:" || field == "Solutions:";
}

// The lines of the regular file open at `fd` from `offset` on that hold something other than
// blanks or a comment (nor, with `skip_summaries`, a summary line of vask); nullopt when it is
// not a regular file or cannot be read.
std::optional<uint64_t> count_record_lines(int fd, off_t offset, bool skip_summaries) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  uint64_t count = 0;
  bool blank_so_far = true;  // the current line holds only blanks, tabs and CRs
  bool comment = false;
  bool in_first = false;  // within the line's first field
  std::string first;      // its first bytes, enough to tell a summary
  const auto line_end = [&] {
    if (!blank_so_far && !comment && !(skip_summaries && summary_field(first))) ++count;
  };
  char buffer[1 << 16];
  for (;;) {
    const ssize_t got = pread(fd, buffer, sizeof buffer, offset);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return std::nullopt;
    if (got == 0) break;
    offset += got;
    for (ssize_t i = 0; i < got; ++i) {
      const char c = buffer[i];
      const bool blank = c == ' ' || c == '\t' || c == '\r';
      if (c == '\n') {
        line_end();
        blank_so_far = true;
        comment = false;
        in_first = false;
      } else if (blank_so_far && !blank) {
        blank_so_far = false;
        comment = c == '#';
        in_first = true;
        first.assign(1, c);
      } else if (in_first) {
        if (blank) {
          in_first = false;
        } else if (first.size() < 12) {
          first += c;
        }
      }
    }
  }
  line_end();
  return count;
}

}  // namespace

BatchInputs::BatchInputs(std::vector<std::string> paths, BatchReading reading)
    : paths_(std::move(paths)), reading_(reading) {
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
                   reading_.with_moves ? "boards and their moves" : "boards");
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
    const bool several = paths_.size() > 1;
    item->line = line_.number;
    item->file = several ? paths_[next_path_ - 1] : "";
    item->label = (several ? where_ : "") + "line " + std::to_string(line_.number);
    if (reading_.with_moves) {
      CheckLine check = read_check_line(line_, reading_.frame, reading_.convention);
      if (check.kind == CheckLine::Kind::kSkipped) continue;
      item->input = std::move(check.input);
      if (check.kind == CheckLine::Kind::kUnreadable) {
        item->kind = BatchItem::Kind::kBadLine;
        item->reason = std::move(check.reason);
        item->message =
            "vask: " + where_ + "line " + std::to_string(line_.number) + ": " + item->reason + "\n";
        return true;
      }
      item->kind = BatchItem::Kind::kRecord;
      item->board = std::move(check.board);
      item->has_tag = check.has_tag;
      item->level = check.tag;
      item->numbers_form = check.numbers_form;
      item->moves = std::move(check.moves);
      item->reading = std::move(check.reading);
      item->reason.clear();
      item->message.clear();
      return true;
    }
    BatchRecord record;
    JudgedRecord judged;
    switch (judge_record_line(&line_, where_, reading_.frame, &record, &judged)) {
      case RecordKind::kEmpty:
        continue;
      case RecordKind::kBad:
        item->kind = BatchItem::Kind::kBadLine;
        item->reason = std::move(judged.reason);
        item->message = std::move(judged.message);
        return true;
      case RecordKind::kRecord:
        item->kind = BatchItem::Kind::kRecord;
        item->board = judged.board;
        item->has_tag = judged.has_tag;
        item->level = judged.level;
        item->numbers_form = judged.numbers_form;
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
      count = count_record_lines(STDIN_FILENO, at, reading_.with_moves);
    } else {
      const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd < 0) return std::nullopt;
      count = count_record_lines(fd, 0, reading_.with_moves);
      close(fd);
    }
    if (!count) return std::nullopt;
    total += *count;
  }
  return total;
}
