#include "vask/vask_options.h"

#include <CLI/CLI.hpp>
#include <cstring>
#include <string>
#include <vector>

#include "cli/option_values.h"
#include "cli/usage_error.h"
#include "cli/version.h"
#include "engine/search_context.h"
#include "judge/move_text.h"

namespace {

// Stands in for the leading '-' of a board while CLI11 reads the line: no board or option holds
// it, so CLI11 takes the argument as a positional one.
constexpr char kBlankStandIn = '\x01';

constexpr char kUsage[] =
    "usage: vask BOARD [Level_N]   solve one board\n"
    "       vask < Puzzles.dat     solve every record \"vask BOARD Level_N\" of a batch file\n"
    "       vask FILE...           solve every record of the files (- is standard input)\n"
    "       vask --help            show this text\n"
    "       vask --optimal [-j N] [--format F] BOARD [Level_N]   shortest solution of one board\n"
    "       vask --optimal [-j N] [--format F] [FILE...]   shortest solution of every record,\n"
    "                                               with the records not at their level tag\n"
    "       vask --check [-j N] [--format F] [FILE...]   judge the moves that end each line:\n"
    "                                     legal? reaching the goal? shortest? (status 4 if not)\n"
    "       vask --build-tables    build the pattern tables of --optimal now, print where\n"
    "       vask --version         show the version\n"
    "Options: -h, --help; --version; --optimal; --check; -j, --threads N (records of an\n"
    "--optimal or --check batch solved at once, every core by default); --format F (records,\n"
    "lines, json or numbers; with --optimal; records or json with --check); --moves M (blank,\n"
    "the default: each letter where the blank goes; or tile: where the tile slides; the moves\n"
    "--optimal writes and --check reads); --numbers N (the frame of sixteen numbers read or\n"
    "written: blank-first, the default, goal 0 1 ... 15 as published sets write it, our board\n"
    "under a half turn; or blank-last, goal 1 2 ... 15 0, our board as it stands); -q, --quiet\n"
    "(no progress on a terminal); --tables T (the bound of --optimal and --check, whatever the\n"
    "job: the 7-8, 6-6-3 or 5-5-5 pattern tables, or none for Manhattan distance and linear\n"
    "conflicts; default $PUZZLES_TABLES, else the bound the job repays); --table-dir DIR\n"
    "(where the tables are kept; default $PUZZLES_TABLE_DIR, else $XDG_CACHE_HOME/puzzles,\n"
    "else ~/.cache/puzzles); -- ends the options.\n"
    "An argument of board shape is always a board, even when it starts with the blank '-'.\n"
    "BOARD is 16 characters, row by row: the tiles 1-9 and A-F and the blank '-', each once;\n"
    "the goal is 123456789ABCDEF-; or sixteen numbers 0-15 (the blank 0) as arguments. A batch\n"
    "line is \"vask BOARD Level_N\", \"vask BOARD\", \"BOARD\", \"BOARD N\" or sixteen numbers\n"
    "0-15 and an optional N; lines starting with # are comments. A line holds at most 1048576\n"
    "bytes.\n"
    "--optimal prints \"BOARD [Level_N]: L moves MOVES\", MOVES the blank's moves U D L R.\n"
    "A --check line is a batch line and then MOVES (- or nothing for none; either case; spaces\n"
    "or commas between them allowed), in the numeric form's own frame for a board of sixteen\n"
    "numbers, as --optimal --format numbers writes them; or a line --optimal writes. A line\n"
    "whose tag is not its board's shortest length is judged wrong.\n"
    "Exit status: 0 all solved, 1 an input or standard output failed, 2 bad use or input,\n"
    "3 out of memory, 4 (--check) a solution illegal, not solving, not shortest, unreadable\n"
    "or not at its tag (before 2), 5 no connection found.\n";

const std::vector<std::string> kKnownOptions = {
    "--help",   "--version", "--optimal", "--check",     "--threads",
    "--format", "--quiet",   "--tables",  "--table-dir", "--build-tables",
    "--moves",  "--numbers", "-h",        "-j",          "-q"};

// --moves: the convention of the moves --optimal writes and --check reads. Why it cannot be
// used, or "" (*options set).
std::string moves_option(const CLI::App& app, const std::string& name, VaskOptions* options) {
  if (app.count("--moves") == 0) return "";
  if (!options->optimal && !options->check) return "--moves needs --optimal or --check";
  if (!parse_move_convention(name, &options->moves))
    return std::string("--moves needs ") + kMoveConventionNames + ", not '" + name + "'";
  return "";
}

// --numbers: the frame of sixteen numbers, read in every mode and written by --format numbers.
// Why it cannot be used, or "" (*options set).
std::string numbers_option(const CLI::App& app, const std::string& name, VaskOptions* options) {
  if (app.count("--numbers") == 0) return "";
  if (options->build_tables) return "--numbers does not go with --build-tables";
  if (!parse_numbers_frame(name, &options->numbers))
    return std::string("--numbers needs ") + kNumbersFrameNames + ", not '" + name + "'";
  return "";
}

}  // namespace

bool board_shaped(const char* arg) {
  if (std::strlen(arg) != static_cast<size_t>(kBoardChars)) return false;
  for (const char* c = arg; *c != '\0'; ++c)
    if (std::strchr(kGoalBoard, *c) == nullptr) return false;
  return true;
}

void print_usage(std::FILE* out) {
  std::fputs(kUsage, out);
}

void print_version(std::FILE* out) {
  std::fprintf(out, "%s\n", version_line("vask").c_str());
}

bool parse_vask_options(int argc, char** argv, VaskOptions* options) {
  CLI::App app("vask", "vask");
  app.set_help_flag();  // the usage text is vask's own, printed by the caller
  app.allow_extras();   // unknown options are named in our words below
  app.add_flag("-h,--help", options->help);
  app.add_flag("--version", options->version);
  app.add_flag("--optimal", options->optimal);
  app.add_flag("--check", options->check);
  app.add_flag("-q,--quiet", options->quiet);
  std::string threads, format;
  app.add_option("-j,--threads", threads);
  app.add_option("--format", format);
  app.add_flag("--build-tables", options->build_tables);
  std::string tables, table_dir, moves, numbers;
  app.add_option("--tables", tables);
  app.add_option("--table-dir", table_dir);
  app.add_option("--moves", moves);
  app.add_option("--numbers", numbers);
  app.add_option("arguments", options->positional);
  std::vector<std::string> args(argv, argv + argc);
  std::vector<char*> shown;
  for (std::string& arg : args) {
    if (&arg != &args[0] && arg[0] == '-' && board_shaped(arg.c_str())) arg[0] = kBlankStandIn;
    shown.push_back(arg.data());
  }
  const auto refuse = [](const std::string& reason) {
    std::string text = reason;  // names the argument as the user typed it
    for (char& c : text)
      if (c == kBlankStandIn) c = '-';
    usage_error("vask", text);
    return false;
  };
  try {
    app.parse(argc, shown.data());
  } catch (const CLI::ParseError& error) {
    return refuse(parse_error_reason(error));
  }
  for (std::string& arg : options->positional)
    if (!arg.empty() && arg[0] == kBlankStandIn) arg[0] = '-';
  const std::string left = leftover_reason(app.remaining(), kKnownOptions);
  if (!left.empty()) return refuse(left);
  if (options->check && options->optimal) return refuse("--check does not go with --optimal");
  if (options->check && options->build_tables)
    return refuse("--build-tables does not go with --check");
  const bool solving = options->optimal || options->check;
  if (app.count("--threads") > 0) {
    if (!solving) return refuse("--threads needs --optimal or --check");
    if (const std::string why = read_threads(threads, &options->threads); !why.empty())
      return refuse(why);
  }
  if (app.count("--format") > 0) {
    if (!solving) return refuse("--format needs --optimal or --check");
    if (const std::string why = read_format(format, &options->format); !why.empty())
      return refuse(why);
    if (options->check && options->format != OutputFormat::kRecords &&
        options->format != OutputFormat::kJson)
      return refuse("--format of --check needs records or json, not '" + format + "'");
  }
  if (options->build_tables && options->optimal)
    return refuse("--build-tables does not go with --optimal");
  const bool tabled = solving || options->build_tables;
  if (app.count("--tables") > 0) {
    if (!tabled) return refuse("--tables needs --optimal, --check or --build-tables");
    if (const std::string why = read_tables(tables, &options->tables); !why.empty())
      return refuse(why);
  }
  if (app.count("--table-dir") > 0) {
    if (!tabled) return refuse("--table-dir needs --optimal, --check or --build-tables");
    if (const std::string why = read_table_dir(table_dir, &options->tables); !why.empty())
      return refuse(why);
  }
  if (const std::string why = moves_option(app, moves, options); !why.empty()) return refuse(why);
  if (const std::string why = numbers_option(app, numbers, options); !why.empty())
    return refuse(why);
  resolve_table_options(&options->tables);
  return true;
}
