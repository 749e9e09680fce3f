// Damage done to a kept table's file (tables/table_file.h), for the tests that every kind of
// kept table is found out when damaged, rebuilt and never used: the damages any such file can
// suffer, to which each test adds those of its own kind.
#pragma once

#include <string>
#include <vector>

struct FileDamage {
  const char* name;
  void (*apply)(const std::string& path, const std::string& dir);  // the file, its folder
};

// A cell flipped, the file cut short or emptied, another format version, and names that are no
// file (a FIFO, which must be read without waiting for a writer, and a link to a device).
const std::vector<FileDamage>& common_file_damages();

// `own` after the common damages.
std::vector<FileDamage> file_damages_with(const std::vector<FileDamage>& own);
