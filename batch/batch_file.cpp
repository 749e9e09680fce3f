#include "batch/batch_file.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "batch/board_numbers.h"
#include "batch/replace_file.h"

namespace {

// The file's output buffer lives here, not on the heap, and so does the replacement's state.
struct BatchWriter {
  ReplaceFile file;
  int error;  // the first failure, 0 while none
  size_t used;
  char buffer[1 << 16];
};

BatchWriter writer;

void flush_writer() {
  if (writer.error == 0 && writer.used > 0) {
    writer.error = replace_file_write(&writer.file, writer.buffer, writer.used);
  }
  writer.used = 0;
}

}  // namespace

size_t format_record(char* out, const char* board, int level) {
  // The bytes of "\r\nvask %.16s Level_%d", laid out by hand: a deep pass files millions.
  static constexpr char kHead[] = "\r\nvask ";
  static constexpr char kTag[] = " Level_";
  char* at = out;
  std::memcpy(at, kHead, sizeof kHead - 1);
  at += sizeof kHead - 1;
  for (int k = 0; k < kBoardChars && board[k] != '\0'; ++k)
    *at++ = board[k];
  std::memcpy(at, kTag, sizeof kTag - 1);
  at += sizeof kTag - 1;
  long long value = level;
  if (value < 0) {
    *at++ = '-';
    value = -value;
  }
  char digits[20];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  while (n > 0)
    *at++ = digits[--n];
  return static_cast<size_t>(at - out);
}

bool batch_open(const char* path) {
  writer.error = 0;
  writer.used = 0;
  const int error = replace_file_open(&writer.file, path);
  if (error != 0) {
    errno = error;
    return false;
  }
  return true;
}

uint64_t batch_write_level(const ListCell* list, int16_t level) {
  uint64_t count = 0;
  for (const ListCell* cell = list; cell != nullptr; cell = cell->next) {
    const StateRecord* r = cell->state;
    if (r->g != level) continue;
    if (writer.used + kRecordMaxBytes > sizeof writer.buffer) flush_writer();
    writer.used += format_record(writer.buffer + writer.used, r->board, level);
    ++count;
  }
  return count;
}

bool batch_close() {
  flush_writer();
  if (writer.error != 0) {
    replace_file_abort(&writer.file);
  } else {
    writer.error = replace_file_commit(&writer.file);
  }
  errno = writer.error;
  return writer.error == 0;
}

bool read_record_line(std::FILE* in, RecordLine* line) {
  ++line->number;
  line->text.clear();
  line->too_long = false;
  line->has_nul = false;
  bool any = false;
  errno = 0;  // so that a failed read reports its own reason, not an earlier call's
  for (int c = std::getc(in); c != EOF; c = std::getc(in)) {
    any = true;
    if (c == '\n') break;
    if (c == '\0') line->has_nul = true;
    if (line->text.size() < kMaxLineBytes) {
      line->text.push_back(static_cast<char>(c));
    } else {
      line->too_long = true;
    }
  }
  if (std::ferror(in)) {
    line->read_error = errno != 0 ? errno : EIO;
    return false;
  }
  while (!line->text.empty() && line->text.back() == '\r')
    line->text.pop_back();
  return any;
}

bool parse_level_tag(const char* text, int* level) {
  if (std::strncmp(text, "Level_", 6) != 0) return false;
  const char* digits = text + 6;
  const bool negative = *digits == '-';
  if (negative) ++digits;
  const size_t count = std::strspn(digits, "0123456789");
  if (count == 0 || count > 5 || digits[count] != '\0') return false;
  const long value = std::strtol(digits, nullptr, 10) * (negative ? -1 : 1);
  if (value < INT16_MIN || value > INT16_MAX) return false;
  *level = static_cast<int>(value);
  return true;
}

bool numbers_field(const char* text, int* value) {
  const size_t count = std::strspn(text, "0123456789");
  if (count == 0 || count > 2 || text[count] != '\0') return false;
  *value = std::atoi(text);
  return *value <= 15;
}

bool parse_tag(const char* text, int* level) {
  if (parse_level_tag(text, level)) return true;
  char tag[16] = "Level_";
  if (std::strlen(text) > sizeof tag - 7) return false;
  std::strcat(tag, text);
  return parse_level_tag(tag, level);
}

RecordShape parse_record_line(char* line, BatchRecord* record, NumbersFrame frame) {
  // The line is cut into its blank-separated fields in place, so a field of any length stays
  // whole and is judged for what it is.
  constexpr int kMostFields = kBoardChars + 2;  // one more than the longest form
  char* field[kMostFields] = {};
  int fields = 0;
  char* rest = nullptr;
  for (char* word = strtok_r(line, " \t", &rest); word != nullptr && fields < kMostFields;
       word = strtok_r(nullptr, " \t", &rest)) {
    field[fields++] = word;
  }
  if (fields == 0) return RecordShape::kEmpty;
  if (field[0][0] == '#') return RecordShape::kComment;
  record->board = nullptr;
  record->tag = nullptr;
  record->level = 0;
  int first = 0;  // the board's field
  if (std::strcmp(field[0], "vask") == 0) {
    if (fields != 2 && fields != 3) return RecordShape::kNotRecord;
    first = 1;
  } else if (fields == kBoardChars || fields == kBoardChars + 1) {
    int numbers[kBoardChars];
    for (int k = 0; k < kBoardChars; ++k)
      if (!numbers_field(field[k], &numbers[k])) return RecordShape::kNotRecord;
    numbers_to_board(numbers, record->numbers_board, frame);
    record->board = record->numbers_board;
    first = kBoardChars - 1;  // the tag, if any, follows the sixteenth number
  } else if (fields > 2) {
    return RecordShape::kNotRecord;
  }
  if (record->board == nullptr) record->board = field[first];
  if (first + 1 < fields) {
    record->tag = field[first + 1];
    if (!parse_tag(record->tag, &record->level)) {
      // "vask BOARD X" is a record with a bad tag; two other fields are no form at all.
      return first == 0 ? RecordShape::kNotRecord : RecordShape::kBadTag;
    }
  }
  return RecordShape::kRecord;
}
