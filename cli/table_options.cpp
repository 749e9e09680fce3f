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

bool table_choice_from_environment(TableOptions* options, std::string* problem) {
  if (options->forced) return true;
  const char* text = std::getenv("PUZZLES_TABLES");
  if (text == nullptr || *text == '\0') return true;
  TableOptions read = *options;
  if (!parse_table_choice(text, &read)) {
    *problem = std::string("PUZZLES_TABLES needs 7-8, 6-6-3, 5-5-5 or none, not '") + text + "'";
    return false;
  }
  *options = read;
  return true;
}

Bound forced_bound(const TableOptions& options) {
  return options.use ? Bound(options.split) : std::nullopt;
}

std::string table_folder(const TableOptions& options) {
  return options.dir.empty() ? default_table_dir() : options.dir;
}

std::unique_ptr<const PatternTables> tables_of_bound(const Bound& bound,
                                                     const TableOptions& options,
                                                     const char* program, int threads, bool quiet) {
  if (!bound) return nullptr;
  TableRequest request;
  request.split = *bound;
  request.dir = options.dir;
  request.threads = threads;
  request.progress = !quiet;
  request.program = program;
  return obtain_pattern_tables(request);
}

std::unique_ptr<const PatternTables> tables_for_run(const TableOptions& options,
                                                    const char* program, int threads, bool quiet) {
  return tables_of_bound(forced_bound(options), options, program, threads, quiet);
}
