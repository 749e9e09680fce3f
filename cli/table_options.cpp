#include "cli/table_options.h"

#include <cstdlib>

bool parse_table_choice(const std::string& text, TableOptions* options) {
  options->forced = true;
  if (text == "none") {
    options->use = false;
    return true;
  }
  options->use = true;
  return parse_split(text, &options->split);
}

void resolve_table_options(TableOptions* options) {
  if (options->dir.empty()) options->dir = default_table_dir();
  if (options->forced) return;
  const char* text = std::getenv("PUZZLES_TABLES");
  if (text == nullptr || *text == '\0') return;
  TableOptions read = *options;
  if (!parse_table_choice(text, &read)) {
    options->problem =
        std::string("PUZZLES_TABLES needs 7-8, 6-6-3, 5-5-5 or none, not '") + text + "'";
    return;
  }
  *options = read;
}

Bound forced_bound(const TableOptions& options) {
  return options.use ? Bound(options.split) : std::nullopt;
}

TableRequest table_request(PatternSplit split, const TableOptions& options, const char* program,
                           int threads, bool quiet, const MemoryBudget* budget,
                           const Footprint& beside) {
  TableRequest request;
  request.split = split;
  request.dir = options.dir;
  request.threads = threads;
  request.progress = !quiet;
  request.program = program;
  request.budget = budget;
  request.beside = beside;
  return request;
}

std::unique_ptr<const PatternTables> tables_of_bound(const Bound& bound,
                                                     const TableOptions& options,
                                                     const char* program, int threads, bool quiet,
                                                     const MemoryBudget* budget,
                                                     const Footprint& beside) {
  if (!bound) return nullptr;
  return obtain_pattern_tables(
      table_request(*bound, options, program, threads, quiet, budget, beside));
}
