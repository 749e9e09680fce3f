// Pattern tables kept on disk, checked before use.
//
// A file holds one table: a 64-byte header, then the table's cells as they lie in memory.
//   bytes  0..7   "PZLPTBL\n"
//          8..11  the format version (kPatternFileVersion), 32 bits
//         12..15  the group's size, 32 bits
//         16..23  the group's tiles in index order, zero-padded
//         24..31  the entries; 32..39 the cell bytes that follow the header
//         40..47  the checksum of the cells; 48..55 the checksum of bytes 0..47
//         56..63  zero
// Numbers are in the byte order of the machine that wrote them: the files are a cache of that
// machine's, rebuilt wherever they do not check out. A file is used only when its size, its
// header and both checksums agree with the group asked for; anything else (truncated, of
// another version or group, corrupted) is reported as damaged and never read further.
//
// Every function returns 0 or the errno of the first failure, except where marked.
#pragma once

#include <cstdint>
#include <string>

#include "tables/pattern_tables.h"

// Bumped whenever the tables built change (the groups' layout, the entries' meaning, the
// build), so that files of an older build are rebuilt rather than trusted.
inline constexpr uint32_t kPatternFileVersion = 1;

// The file name of a group's table, e.g. "pattern-12345678.tbl" for tiles 1-8.
std::string pattern_file_name(const PatternGroup& group);

// The size a sound file of `group`'s table has: the header and the cells.
uint64_t pattern_file_bytes(const PatternGroup& group);

// A checksum of `size` bytes (four multiply-rotate lanes over 64-bit words). Nothing fails.
uint64_t pattern_checksum(const uint8_t* data, size_t size);

enum class LoadOutcome { kLoaded, kMissing, kDamaged, kUnreadable };

// Reads the table of `group` from `path` into *table. kMissing when there is no such file;
// kDamaged when the file does not check out, or is no regular file (a folder, a FIFO, a
// device, or a link to one: "it is a FIFO, not a file"), with *why saying how; kUnreadable when
// it cannot be opened or read for another reason (*why: the system's). Never waits on an open.
// Throws std::bad_alloc when the table's memory cannot be had.
LoadOutcome load_pattern_file(const std::string& path, const PatternGroup& group,
                              PatternTable* table, std::string* why);

// Writes `table` to `path` whole or not at all (batch/replace_file.h). A special file of that
// name (a FIFO, a device, or a link to one) is replaced by the new file, never written into; a
// folder of that name is EISDIR.
int save_pattern_file(const std::string& path, const PatternTable& table);
