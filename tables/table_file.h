// Tables kept on disk, checked before use: the one file format of every kept table (the pattern
// tables of tables/pattern_file.h, the distance tables of the small boards).
//
// A file holds one table: a 64-byte header, then the table's cells as they lie in memory.
//   bytes  0..7   the magic of the kind of table ("PZLPTBL\n" for a pattern table)
//          8..11  the kind's format version, 32 bits
//         12..15  the table's shape, 32 bits (a pattern table: its group's size)
//         16..23  the shape's detail, 8 bytes (a pattern table: the group's tiles, zero-padded)
//         24..31  the entries; 32..39 the cell bytes that follow the header
//         40..47  the checksum of the cells; 48..55 the checksum of bytes 0..47
//         56..63  zero
// Numbers are in the byte order of the machine that wrote them: the files are a cache of that
// machine's, rebuilt wherever they do not check out. A file is used only when its size, its
// header and both checksums agree with the table asked for; anything else (truncated, of
// another version or shape, corrupted, no regular file) is reported as damaged and never read
// further.
//
// Every function returns 0 or the errno of the first failure, except where marked.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// What a file must hold to be the table asked for: every field of its header but the checksums.
struct TableFileKind {
  char magic[8] = {};
  uint32_t version = 0;
  uint32_t shape = 0;
  uint8_t detail[8] = {};
  uint64_t entries = 0;
  uint64_t cell_bytes = 0;
  const char* what = "";  // the kind in messages, e.g. "a pattern table"
  const char* other =
      "";  // a file of the same kind but another shape, e.g. "another group of tiles"
};

inline constexpr uint64_t kTableHeaderBytes = 64;

// The size a sound file of `kind` has: the header and the cells.
inline uint64_t table_file_bytes(const TableFileKind& kind) {
  return kTableHeaderBytes + kind.cell_bytes;
}

// A checksum of `size` bytes (four multiply-rotate lanes over 64-bit words). Nothing fails.
uint64_t table_checksum(const uint8_t* data, size_t size);

enum class LoadOutcome { kLoaded, kMissing, kDamaged, kUnreadable };

// A table file opened for reading, its header checked.
class TableFileReader {
 public:
  TableFileReader() = default;
  ~TableFileReader();
  TableFileReader(const TableFileReader&) = delete;
  TableFileReader& operator=(const TableFileReader&) = delete;

  // Opens `path` and checks its size and header against `kind`. kMissing when there is no such
  // file; kDamaged when it does not check out, or is no regular file (a folder, a FIFO, a
  // device, or a link to one: "it is a FIFO, not a file"), with *why saying how; kUnreadable
  // when it cannot be opened or read for another reason (*why: the system's). Never waits on
  // an open. kLoaded: the cells may be read.
  LoadOutcome open(const std::string& path, const TableFileKind& kind, std::string* why);

  // After an open that gave kLoaded: reads the kind's cell_bytes into `cells` and checks their
  // checksum, with the outcomes of open.
  LoadOutcome read_cells(uint8_t* cells, std::string* why);

 private:
  int fd_ = -1;
  uint64_t cell_bytes_ = 0;
  uint64_t cell_checksum_ = 0;
};

// Writes the header of `kind` and its cell_bytes of `cells` to `path`, whole or not at all
// (batch/replace_file.h). A special file of that name (a FIFO, a device, or a link to one) is
// replaced by the new file, never written into; a folder of that name is EISDIR.
int save_table_file(const std::string& path, const TableFileKind& kind, const uint8_t* cells);
