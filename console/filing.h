// Filing the boards of one level into Puzzles.dat, with the messages and the key wait of the
// generation screen.
//
// Nothing here fails unless marked: file_puzzles ends the process when the file cannot be had.
#pragma once

#include <cstdint>

#include "engine/search_context.h"

// Replaces Puzzles.dat in the current directory whole (batch/batch_file.h), prints "Filing
// Puzzles.dat", writes one record for every node of `list`, head first, whose g equals `level`,
// makes the new file the final one and waits for a key. The list is only read. Needs no heap,
// so it works after memory has run out. On failure it does not return: when the file cannot be
// opened it prints " ** file open error ** "; when a write, the fsync, the close or the rename
// fails, " ** file write error ** " (the old file is kept); then it waits for a key, says on
// stderr what failed and why ("puzzles: cannot open Puzzles.dat: REASON", or "cannot write"),
// and exits with status 1.
void file_puzzles(const ListCell* list, int16_t level);

// What file_puzzles_plain did.
struct PlainFiling {
  int error;           // 0, or the errno of the first failure (the old file is then kept)
  const char* failed;  // with an error: "open" or "write"
  uint64_t boards;     // the records filed
};

// Files the boards as file_puzzles does, into the same Puzzles.dat, without a screen message or
// a key wait. Needs no heap. Nothing fails but as the result says.
PlainFiling file_puzzles_plain(const ListCell* list, int16_t level);

// Says on stderr what file_puzzles_plain's failure was: "puzzles: cannot open Puzzles.dat:
// REASON" (or "cannot write").
void report_filing_failure(const PlainFiling& filing);
