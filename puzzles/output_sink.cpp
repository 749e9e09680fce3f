/*
 * Carries a run's bytes to standard output or to a file being replaced, a choice fixed at
 * construction by whether the path is "-". A caller opens the sink, puts bytes, then commits;
 * commit and abort share done_, so the first of them settles the file and the destructor's abort
 * adds nothing.
 */
#include "puzzles/output_sink.h"

#include <unistd.h>

#include "progress/status_line.h"

OutputSink::OutputSink(const std::string& path) : to_stdout_(path == "-") {
  file_.fd = -1;
  file_.borrowed = false;
  file_.unnamed = false;
  file_.temp[0] = '\0';
}

OutputSink::~OutputSink() {
  abort();
}

int OutputSink::open(const std::string& path, const char* wait_notice) {
  const int error = to_stdout_ ? 0
                               : replace_file_open(&file_, path.c_str(),
                                                   ReplaceOpenOptions{true, true, wait_notice});
  on_terminal_ = error == 0 && isatty(to_stdout_ ? STDOUT_FILENO : file_.fd) == 1;
  return error;
}

bool OutputSink::in_place() const {
  return to_stdout_ || file_.in_place;
}

bool OutputSink::room(uint64_t* free_bytes) const {
  return !to_stdout_ && replace_file_room(&file_, free_bytes);
}

int OutputSink::put(const char* data, size_t size) {
  const StatusLineHold hold(on_terminal_);
  return to_stdout_ ? write_fully(STDOUT_FILENO, data, size)
                    : replace_file_write(&file_, data, size);
}

int OutputSink::commit() {
  if (to_stdout_ || done_) return 0;
  // Set before the attempt, so a failed commit is not followed by replace_file_abort from the
  // destructor.
  done_ = true;
  return replace_file_commit(&file_);
}

void OutputSink::abort() {
  // Standard output has nothing to undo: bytes already put there stay.
  if (!to_stdout_ && !done_) replace_file_abort(&file_);
  done_ = true;
}

std::string output_name(const std::string& path) {
  return path == "-" ? std::string("standard output") : path;
}

std::string left_by_failure(bool in_place, const std::string& path) {
  return in_place ? output_name(path) + " may hold part of the records"
                  : std::string("nothing was written");
}
