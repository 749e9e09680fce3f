// The batch file "Puzzles.dat": one record "\nvask BOARD Level_N" per filed board, every newline
// written as CR LF, no header and no final line break. A file without records is empty.
#pragma once

#include <cstdint>

#include "engine/search_context.h"

inline constexpr char kBatchFileName[] = "Puzzles.dat";

// Creates or truncates Puzzles.dat in the current directory, prints "Filing Puzzles.dat", writes
// one record for every node of `list`, head first, whose g equals `level`, closes the file and
// waits for a key. The list is only read. Needs no heap (static buffer, plain writes), so it
// works after memory has run out.
// On failure it does not return: when the file cannot be opened it prints
// " ** file open error ** "; when a write or the close fails, " ** file write error ** "; then
// it waits for a key and exits with status 1.
void file_puzzles(ListCell* list, int16_t level);
