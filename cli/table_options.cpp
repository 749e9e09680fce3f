#include "cli/table_options.h"

#include <cstdlib>

bool parse_table_choice(const std::string& text, TableOptions* options) {
  if (text == "none") {
    options->use = false;
    return true;
  }
  options->use = true;
  return parse_split(text, &options->split);
}

bool table_choice_from_environment(TableOptions* options) {
  const char* text = std::getenv("PUZZLES_TABLES");
  if (text == nullptr || *text == '\0') return true;
  TableOptions read = *options;
  if (!parse_table_choice(text, &read)) return false;
  *options = read;
  return true;
}

std::unique_ptr<const PatternTables> tables_for_run(const TableOptions& options,
                                                    const char* program, int threads, bool quiet) {
  if (!options.use) return nullptr;
  TableRequest request;
  request.split = options.split;
  request.dir = options.dir;
  request.threads = threads;
  request.progress = !quiet;
  request.program = program;
  return obtain_pattern_tables(request);
}
