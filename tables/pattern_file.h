// Pattern tables kept on disk, checked before use.
//
// A file holds one table in the format of tables/table_file.h: the magic "PZLPTBL\n", the
// shape the group's size and its detail the group's tiles in index order, zero-padded. A file
// is used only when it checks out as the table of the group asked for.
//
// Every function returns 0 or the errno of the first failure, except where marked.
#pragma once

#include <cstdint>
#include <string>

#include "tables/pattern_tables.h"
#include "tables/table_file.h"

// Bumped whenever the tables built change (the groups' layout, the entries' meaning, the
// build), so that files of an older build are rebuilt rather than trusted.
inline constexpr uint32_t kPatternFileVersion = 1;

// The file name of a group's table, e.g. "pattern-12345678.tbl" for tiles 1-8.
std::string pattern_file_name(const PatternGroup& group);

// The size a sound file of `group`'s table has: the header and the cells.
uint64_t pattern_file_bytes(const PatternGroup& group);

// The header fields a sound file of `group`'s table has. Nothing fails.
TableFileKind pattern_file_kind(const PatternGroup& group);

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
