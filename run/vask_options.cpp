#include "run/vask_options.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "engine/search_context.h"
#include "run/version.h"

namespace {

// Stands in for the leading '-' of a board while CLI11 reads the line: no board or option holds
// it, so CLI11 takes the argument as a positional one.
constexpr char kBlankStandIn = '\x01';

// True for an argument of board shape: 16 characters, each a tile or the blank. Such an argument
// is always a board, even when the blank comes first and it starts with '-' ("-B2716A35984DEFC"
// is the record of a board 20 moves away), so a record's line still works as vask's command.
bool board_shaped(const char* arg) {
  if (std::strlen(arg) != static_cast<size_t>(kBoardChars)) return false;
  for (const char* c = arg; *c != '\0'; ++c)
    if (std::strchr(kGoalBoard, *c) == nullptr) return false;
  return true;
}

constexpr char kUsage[] =
    "usage: vask BOARD [Level_N]   solve one board\n"
    "       vask < Puzzles.dat     solve every record \"vask BOARD Level_N\" of a batch file\n"
    "       vask --help            show this text\n"
    "       vask --optimal [-j N] BOARD [Level_N]   shortest solution of one board\n"
    "       vask --optimal [-j N] < Puzzles.dat     shortest solution of every record, with\n"
    "                                               the records not at their level tag\n"
    "       vask --build-tables    build the pattern tables of --optimal now, print where\n"
    "       vask --version         show the version\n"
    "Options: -h, --help; --version; --optimal; -j, --threads N (records of an --optimal\n"
    "batch solved at once, 1 by default); -q, --quiet (no progress on stderr); --tables T\n"
    "(the bound of --optimal: 7-8 pattern tables by default, 6-6-3, 5-5-5, or none for\n"
    "Manhattan distance and linear conflicts); --table-dir DIR (where the tables are kept; default\n"
    "$PUZZLES_TABLE_DIR, else $XDG_CACHE_HOME/puzzles, else ~/.cache/puzzles);\n"
    "-- ends the options. An argument of board shape is\n"
    "always a board, even when it starts with the blank '-'.\n"
    "BOARD is 16 characters, row by row: the tiles 1-9 and A-F and the blank '-', each once;\n"
    "the goal is 123456789ABCDEF-. A record line holds at most 255 bytes before its line feed.\n"
    "--optimal prints \"BOARD [Level_N]: L moves MOVES\", MOVES the blank's moves U D L R.\n"
    "Exit status: 0 all solved, 1 standard input or output failed, 2 bad use or input,\n"
    "3 out of memory, 5 no connection found.\n";

}  // namespace

void print_usage(std::FILE* out) {
  std::fputs(kUsage, out);
}

void print_version(std::FILE* out) {
  std::fprintf(out, "vask (puzzles) %s\n", kToolkitVersion);
}

bool parse_vask_options(int argc, char** argv, VaskOptions* options) {
  CLI::App app("vask", "vask");
  app.set_help_flag();  // the usage text is vask's own, printed by the caller
  app.add_flag("-h,--help", options->help);
  app.add_flag("--version", options->version);
  CLI::Option* optimal = app.add_flag("--optimal", options->optimal);
  app.add_option("-j,--threads", options->threads)->check(CLI::Range(1, 1024))->needs(optimal);
  app.add_flag("-q,--quiet", options->quiet);
  CLI::Option* build = app.add_flag("--build-tables", options->build_tables);
  std::string tables;
  CLI::Option* choice = app.add_option("--tables", tables)->check([](const std::string& text) {
    TableOptions ignored;
    return parse_table_choice(text, &ignored) ? std::string()
                                              : "--tables needs 7-8, 6-6-3, 5-5-5 or none, not '" + text + "'";
  });
  CLI::Option* dir = app.add_option("--table-dir", options->tables.dir);
  build->excludes(optimal);
  app.add_option("arguments", options->positional);
  std::vector<std::string> args(argv, argv + argc);
  std::vector<char*> shown;
  for (std::string& arg : args) {
    if (&arg != &args[0] && arg[0] == '-' && board_shaped(arg.c_str())) arg[0] = kBlankStandIn;
    shown.push_back(arg.data());
  }
  try {
    app.parse(argc, shown.data());
    if (!table_choice_from_environment(&options->tables))
      throw CLI::ValidationError("PUZZLES_TABLES needs 7-8, 6-6-3, 5-5-5 or none");
    if (!tables.empty()) parse_table_choice(tables, &options->tables);
    if ((choice->count() > 0 || dir->count() > 0) && !options->optimal && !options->build_tables)
      throw CLI::ValidationError("--tables and --table-dir need --optimal or --build-tables");
    for (std::string& arg : options->positional)
      if (!arg.empty() && arg[0] == kBlankStandIn) arg[0] = '-';
  } catch (const CLI::ParseError& error) {
    std::string reason = error.what();  // names the argument as the user typed it
    for (char& c : reason)
      if (c == kBlankStandIn) c = '-';
    std::fprintf(stderr, "vask: %s\n", reason.c_str());
    print_usage(stderr);
    return false;
  }
  return true;
}
