#include "run/table_options.h"

bool parse_table_choice(const std::string& text, TableOptions* options) {
  if (text == "none") {
    options->use = false;
    return true;
  }
  options->use = true;
  return parse_split(text, &options->split);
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
