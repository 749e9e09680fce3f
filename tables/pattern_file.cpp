/*
 * Ties a group's table to its file on disk. pattern_file_kind turns the group into header fields,
 * and the size, load and save functions all start from that one description, so a file is written
 * and checked by the same rules. Loading opens the file against it before any cells are read.
 */
#include "tables/pattern_file.h"

#include <cstring>

std::string pattern_file_name(const PatternGroup& group) {
  return "pattern-" + group_letters(group) + ".tbl";
}

TableFileKind pattern_file_kind(const PatternGroup& group) {
  TableFileKind kind;
  std::memcpy(kind.magic, "PZLPTBL\n", sizeof kind.magic);
  kind.version = kPatternFileVersion;
  kind.shape = static_cast<uint32_t>(group.size);
  std::memcpy(kind.detail, group.tiles, static_cast<size_t>(group.size));
  kind.entries = placement_count(group.size);
  kind.cell_bytes = table_cell_bytes(group.size);
  kind.what = "a pattern table";
  kind.other = "another group of tiles";
  return kind;
}

uint64_t pattern_file_bytes(const PatternGroup& group) {
  return table_file_bytes(pattern_file_kind(group));
}

LoadOutcome load_pattern_file(const std::string& path, const PatternGroup& group,
                              PatternTable* table, std::string* why) {
  const TableFileKind kind = pattern_file_kind(group);
  TableFileReader reader;
  if (const LoadOutcome opened = reader.open(path, kind, why); opened != LoadOutcome::kLoaded)
    return opened;
  // Filled aside and moved out only once the cells are read, so *table is untouched on the early
  // returns; the cells' memory is asked for only after open succeeds.
  PatternTable loaded{group, kind.entries, {}};
  loaded.cells.resize(kind.cell_bytes);
  if (const LoadOutcome read = reader.read_cells(loaded.cells.data(), why);
      read != LoadOutcome::kLoaded)
    return read;
  *table = std::move(loaded);
  return LoadOutcome::kLoaded;
}

int save_pattern_file(const std::string& path, const PatternTable& table) {
  return save_table_file(path, pattern_file_kind(table.group), table.cells.data());
}
