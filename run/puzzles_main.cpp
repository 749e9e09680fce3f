// puzzles: generates 15-puzzle instances of one depth into Puzzles.dat.
#include "console/terminal.h"
#include "engine/store.h"
#include "run/generation.h"

int main() {
  console_init();
  store_budget_from_machine();
  return run_generation();
}
