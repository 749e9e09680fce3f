// The records every part of the system works on: the board's sizes and the goal, one search
// state, and the one link type of every list. Who owns them and how they are linked:
// engine/search_context.h.
//
// Nothing here fails.
#pragma once

#include <cstdint>

inline constexpr int kBoardChars = 16;
inline constexpr int kBoardSize = kBoardChars + 1;  // the 16 characters and the terminator
inline constexpr int kTableBuckets = 161;
inline constexpr char kGoalBoard[kBoardSize] = "123456789ABCDEF-";

// One search state.
struct StateRecord {
  int16_t g;     // depth below the root of the pass that made it; -1 marks an empty child slot
  int16_t h;     // travels with the record; nothing reads it
  uint16_t dad;  // number of the node whose expansion produced it; 0 in a root
  char board[kBoardSize];
};

// The one link type of every list.
struct ListCell {
  ListCell* next;      // null in the last cell and in a cell on no list
  uint16_t number;     // node number (from 1); 0 in a bare cell
  StateRecord* state;  // a node's own record, or the record a bare cell stands for
};
