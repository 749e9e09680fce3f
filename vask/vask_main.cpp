// vask: solves a 15-puzzle board, or every record of a Puzzles.dat batch, and reports the step
// and length of the connection found with the statistics of the solve.
#include "cli/process_start.h"
#include "console/terminal.h"
#include "engine/store.h"
#include "vask/solver.h"

int main(int argc, char** argv) {
  if (const int status = start_process("vask"); status != 0) return status;
  console_init();
  store_budget_from_machine();
  return run_vask(argc, argv);
}
