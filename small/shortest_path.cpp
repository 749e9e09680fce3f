/*
 * Walks down the distance table one move at a time until the distance is 0.
 */
#include "small/shortest_path.h"

std::string shortest_moves(const DistanceTable& table, const SmallBoard& board) {
  std::string moves;
  SmallBoard at = board;
  for (int distance = table_distance(table, at); distance > 0; --distance) {
    for (const char* letter = kSmallMoveLetters; *letter != '\0'; ++letter) {
      // Each letter needs a fresh copy, since apply_move changes its board.
      SmallBoard next = at;
      if (apply_move(&next, *letter) && table_distance(table, next) == distance - 1) {
        moves += *letter;
        at = next;
        break;
      }
    }
  }
  return moves;
}
