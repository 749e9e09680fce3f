#include "tables/pattern_source.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <thread>
#include <vector>

#include "budget/byte_text.h"
#include "budget/duration_text.h"
#include "budget/figures.h"
#include "tables/build_report.h"
#include "tables/huge_pages.h"
#include "tables/pattern_file.h"
#include "tables/table_folder.h"

namespace {

// The thread-seconds of the build of a group's table (budget/figures.h).
double build_thread_seconds(int size) {
  switch (size) {
    case 8:
      return kBuildThreadSeconds8;
    case 7:
      return kBuildThreadSeconds7;
    case 6:
      return kBuildThreadSeconds6;
    case 5:
      return kBuildThreadSeconds5;
    default:
      return kBuildThreadSecondsSmall;
  }
}

// How getting a split went.
enum class Got { kTables, kNoMemory };

// Where a split's tables go: the folder, and whether it can keep them (a folder that cannot be
// written is said once, and its tables are built for the run only).
struct Keeping {
  std::string dir;      // "" for none
  int write_error = 0;  // why the folder cannot take new files; 0 when it can
};

// Loads or builds every table of `split` into *tables. kNoMemory when a build could not have
// its memory: a build that the budget was not asked about (a kept file that turned out damaged)
// and does not fit it, its figures in *why, or an allocation that failed (*why empty). Every
// other trouble (a damaged file, a folder that cannot keep the table) is told on stderr and
// worked around. Throws BuildCancelled when the request's cancel flag stops a build, once the
// files this call kept are taken back (those kept before it stay) and, when a build was
// announced, one line says it was stopped.
Got get_split(const TableRequest& request, PatternSplit split, bool counted_as_kept,
              const MemoryBudget& budget, const Keeping& keeping, std::vector<PatternTable>* tables,
              std::optional<Shortfall>* why) {
  const SplitLayout& layout = split_layout(split);
  const std::string& dir = keeping.dir;
  const bool tell = request.progress && isatty(STDERR_FILENO);
  const char* program = request.program.c_str();
  bool announced = false;
  std::vector<std::string> made;  // the files of this split this call kept
  std::vector<int> order(static_cast<size_t>(layout.groups));
  for (int g = 0; g < layout.groups; ++g)
    order[static_cast<size_t>(g)] = g;
  // The largest first: its build needs the most memory, best had before the others are held
  // (the order table_build_bytes counts).
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return layout.group[a].size > layout.group[b].size; });
  for (size_t k = 0; k < order.size(); ++k) {
    const PatternGroup& group = layout.group[order[k]];
    const std::string path = dir.empty() ? std::string() : dir + "/" + pattern_file_name(group);
    PatternTable table{group, 0, {}};
    std::string problem;
    LoadOutcome outcome = LoadOutcome::kMissing;
    if (!path.empty()) outcome = load_pattern_file(path, group, &table, &problem);
    if (outcome != LoadOutcome::kLoaded) {
      FolderLock lock(keeping.write_error == 0 ? dir : std::string(), "pattern.lock",
                      request.program, "pattern tables", tell);
      // Another process may have built it (or built it again) while this one waited.
      if (!path.empty()) outcome = load_pattern_file(path, group, &table, &problem);
      if (outcome == LoadOutcome::kDamaged) {
        std::fprintf(stderr, "%s: pattern table %s is damaged (%s); building it again\n", program,
                     path.c_str(), problem.c_str());
      } else if (outcome == LoadOutcome::kUnreadable) {
        std::fprintf(stderr, "%s: cannot read pattern table %s: %s; building it again\n", program,
                     path.c_str(), problem.c_str());
      }
      if (outcome != LoadOutcome::kLoaded) {
        // Up front the split was counted as a load: its build must fit the same budget.
        if (counted_as_kept) {
          *why = budget.shortfall(request.beside + table_footprint(split, false));
          if (*why) return Got::kNoMemory;
          counted_as_kept = false;
        }
        if (!announced) {
          const bool keeps = !dir.empty() && keeping.write_error == 0;
          if (!dir.empty() && !keeps)
            std::fprintf(stderr,
                         "%s: cannot keep pattern tables in %s: %s; they are built for this run "
                         "only\n",
                         program, dir.c_str(), std::strerror(keeping.write_error));
          std::fprintf(stderr,
                       "%s: building the %s pattern tables (about %s and %s on %d %s)%s%s\n",
                       program, layout.name,
                       duration_text(table_build_seconds(split, request.threads)).c_str(),
                       byte_text(table_build_bytes(split)).c_str(), request.threads,
                       request.threads == 1 ? "thread" : "threads",
                       keeps ? "; later runs load them from " : "", keeps ? dir.c_str() : "");
          announced = true;
        }
        try {
          uint64_t later = 0;  // the placements of the tables after this one
          for (size_t j = k + 1; j < order.size(); ++j)
            later += placement_count(layout.group[order[j]].size);
          BuildProgress progress;
          progress.cancel = request.cancel;
          BuildReport report(request.progress, request.program,
                             "pattern table " + group_letters(group), "placements",
                             placement_count(group.size), later, progress);
          table = build_pattern_table(group, &progress);
        } catch (const std::bad_alloc&) {
          why->reset();
          return Got::kNoMemory;
        } catch (const BuildCancelled&) {
          // The folder's lock is held: no other process is building these tables now, and one
          // that has loaded a file taken back keeps what it read.
          for (const std::string& file : made)
            unlink(file.c_str());
          if (announced)
            std::fprintf(stderr,
                         "%s: the build of the %s pattern tables was stopped; none of them "
                         "is kept\n",
                         program, layout.name);
          throw;
        }
        if (!path.empty() && keeping.write_error == 0) {
          if (const int error = save_pattern_file(path, table); error != 0) {
            std::fprintf(stderr,
                         "%s: cannot keep pattern table %s: %s; later runs build it again\n",
                         program, path.c_str(), std::strerror(error));
          } else {
            made.push_back(path);
          }
        }
      }
    }
    tables->push_back(std::move(table));
  }
  return Got::kTables;
}

}  // namespace

std::string default_table_dir() {
  if (const char* dir = std::getenv("PUZZLES_TABLE_DIR"); dir != nullptr && *dir != '\0')
    return dir;
  if (const char* cache = std::getenv("XDG_CACHE_HOME"); cache != nullptr && *cache == '/')
    return std::string(cache) + "/puzzles";
  if (const char* home = std::getenv("HOME"); home != nullptr && *home != '\0')
    return std::string(home) + "/.cache/puzzles";
  return "";
}

std::string table_dir(const TableRequest& request) {
  return request.dir.empty() ? default_table_dir() : request.dir;
}

std::unique_ptr<const PatternTables> obtain_pattern_tables(const TableRequest& request) {
  Keeping keeping{table_dir(request), 0};
  const char* program = request.program.c_str();
  if (keeping.dir.empty()) {
    std::fprintf(stderr,
                 "%s: no folder to keep pattern tables in (set HOME, XDG_CACHE_HOME or "
                 "PUZZLES_TABLE_DIR); they are built for this run only\n",
                 program);
  } else if (const int error = make_folders(keeping.dir); error != 0) {
    std::fprintf(stderr,
                 "%s: cannot make the pattern table folder %s: %s; tables are built for "
                 "this run only\n",
                 program, keeping.dir.c_str(), std::strerror(error));
    keeping.dir.clear();
  }
  const KeptSplits kept = kept_splits(keeping.dir);
  const auto is_kept = [&](PatternSplit split) {
    return kept[static_cast<size_t>(bound_strength(split))];
  };
  // A folder that cannot take a new file is said once, when a table is to be built into it.
  if (!keeping.dir.empty() && access(keeping.dir.c_str(), W_OK) != 0) keeping.write_error = errno;
  const MemoryBudget budget =
      request.budget != nullptr ? *request.budget : MemoryBudget::of_this_process();
  // Up front, the strongest split that fits the budget beside the run's other needs; later, a
  // step down for each split that cannot be had after all. One line each.
  TableFitRequest up_front;
  up_front.asked = request.split;
  up_front.kept = kept;
  up_front.beside = request.beside;
  const TableFit fit = strongest_table_fit(up_front, budget);
  Bound split = fit.fits ? fit.bound : std::nullopt;
  if (split != request.split) {
    if (!request.may_step_down) return nullptr;
    const bool asked_kept = is_kept(request.split);
    const std::optional<Shortfall> why =
        budget.shortfall(request.beside + table_footprint(request.split, asked_kept));
    std::fprintf(stderr, "%s: %s\n", program,
                 step_down_line(request.split, asked_kept, split, why).c_str());
  }
  while (split) {
    std::optional<Shortfall> why;
    try {
      std::vector<PatternTable> tables;
      if (get_split(request, *split, is_kept(*split), budget, keeping, &tables, &why) ==
          Got::kTables)
        return std::make_unique<const PatternTables>(assemble_tables(*split, std::move(tables)));
    } catch (const std::bad_alloc&) {
      why.reset();
    } catch (const BuildCancelled&) {
      return nullptr;
    }
    if (!request.may_step_down) return nullptr;
    const Bound next = weaker_step(*split);
    std::fprintf(stderr, "%s: %s\n", program,
                 step_down_line(*split, why ? false : is_kept(*split), next, why).c_str());
    split = next;
  }
  return nullptr;
}

bool pattern_tables_kept(PatternSplit split, const std::string& dir) {
  if (dir.empty()) return false;
  const SplitLayout& layout = split_layout(split);
  for (int g = 0; g < layout.groups; ++g) {
    struct stat st {};
    const std::string path = dir + "/" + pattern_file_name(layout.group[g]);
    if (stat(path.c_str(), &st) != 0) return false;
    if (static_cast<uint64_t>(st.st_size) != pattern_file_bytes(layout.group[g])) return false;
  }
  return true;
}

KeptSplits kept_splits(const std::string& dir) {
  KeptSplits kept{};
  kept[0] = true;
  for (int s = 1; s < kBounds; ++s)
    kept[static_cast<size_t>(s)] = pattern_tables_kept(*bound_of_strength(s), dir);
  return kept;
}

std::string step_down_line(PatternSplit from, bool kept, Bound to,
                           const std::optional<Shortfall>& why) {
  std::string line =
      std::string("not enough memory for the ") + split_layout(from).name + " pattern tables: ";
  line += why ? std::string(kept ? "loading" : "building") + " them needs " + shortfall_text(*why)
              : std::string("memory ran out while getting them");
  line += to ? std::string("; using the ") + split_layout(*to).name + " tables"
             : std::string("; using Manhattan distance and linear conflicts");
  return line;
}

double table_build_seconds(PatternSplit split, int threads) {
  const SplitLayout& layout = split_layout(split);
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int used = std::max(1, std::min(threads, cores));
  double work = 0;
  for (int g = 0; g < layout.groups; ++g)
    work += build_thread_seconds(layout.group[g].size);
  return work / std::pow(used, kBuildThreadExponent);
}

bool parse_split(const std::string& name, PatternSplit* split) {
  for (const PatternSplit s : {PatternSplit::k78, PatternSplit::k663, PatternSplit::k555}) {
    if (name == split_layout(s).name) {
      *split = s;
      return true;
    }
  }
  return false;
}
