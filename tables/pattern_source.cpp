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

#include "engine/memory_probe.h"
#include "tables/build_report.h"
#include "tables/huge_pages.h"
#include "tables/pattern_file.h"
#include "tables/table_folder.h"

namespace {

// Work of each build in thread-seconds, from builds on one thread on the 15-core AMD EPYC of
// the README, load about 1: the 7-8 tables in 154 s (the 8-tile table 138 s of it), the 6-tile
// table of 6-6-3 in 1.2 s (BM_BuildTable6), the 5-5-5 tables in 0.3 s. Wall time is that over
// threads^0.9, as the builds on two threads show (the 7-8 tables in 82 s, 1.88 times as fast).
double build_thread_seconds(int size) {
  switch (size) {
    case 8:
      return 138;
    case 7:
      return 15;
    case 6:
      return 1.2;
    case 5:
      return 0.1;
    default:
      return 0.05;
  }
}

std::string megabytes(uint64_t bytes) {
  char text[32];
  if (bytes >= (uint64_t{1} << 30)) {
    std::snprintf(text, sizeof text, "%.1f GB", static_cast<double>(bytes) / (1 << 30));
  } else {
    std::snprintf(text, sizeof text, "%.0f MB", static_cast<double>(bytes) / (1 << 20));
  }
  return text;
}

// What the process may still take beside `beside`, the least over the kinds of room_left: 0
// when nothing is known.
uint64_t memory_left(const TableNeed& beside) {
  const TableRoom room = room_left(beside);
  const uint64_t left = std::min({room.memory, room.data, room.address});
  return left == kNoRoomLimit ? 0 : std::max<uint64_t>(left, 1);
}

enum class Got { kTables, kNoMemory };

// Loads or builds every table of `split` into *tables. kNoMemory when a build could not have
// its memory; every other trouble (a damaged file, a folder that cannot keep the table) is
// told on stderr and worked around.
Got get_split(const TableRequest& request, PatternSplit split, const std::string& dir,
              std::vector<PatternTable>* tables) {
  const SplitLayout& layout = split_layout(split);
  const bool tell = request.progress && isatty(STDERR_FILENO);
  const char* program = request.program.c_str();
  bool announced = false;
  std::vector<int> order(static_cast<size_t>(layout.groups));
  for (int g = 0; g < layout.groups; ++g)
    order[static_cast<size_t>(g)] = g;
  // The largest first: its build needs the most memory, best had before the others are held.
  std::sort(order.begin(), order.end(),
            [&](int a, int b) { return layout.group[a].size > layout.group[b].size; });
  for (size_t k = 0; k < order.size(); ++k) {
    const PatternGroup& group = layout.group[order[k]];
    const std::string path = dir.empty() ? std::string() : dir + "/" + pattern_file_name(group);
    PatternTable table{group, 0, {}};
    std::string why;
    LoadOutcome outcome = LoadOutcome::kMissing;
    if (!path.empty()) outcome = load_pattern_file(path, group, &table, &why);
    if (outcome != LoadOutcome::kLoaded) {
      FolderLock lock(dir, "pattern.lock", request.program, "pattern tables", tell);
      // Another process may have built it (or built it again) while this one waited.
      if (!path.empty()) outcome = load_pattern_file(path, group, &table, &why);
      if (outcome == LoadOutcome::kDamaged) {
        std::fprintf(stderr, "%s: pattern table %s is damaged (%s); building it again\n", program,
                     path.c_str(), why.c_str());
      } else if (outcome == LoadOutcome::kUnreadable) {
        std::fprintf(stderr, "%s: cannot read pattern table %s: %s; building it again\n", program,
                     path.c_str(), why.c_str());
      }
      if (outcome != LoadOutcome::kLoaded) {
        const uint64_t need = build_bytes(group.size);
        const uint64_t available = memory_left(request.beside);
        if (available != 0 && available < need + need / 8) return Got::kNoMemory;
        if (!announced) {
          std::fprintf(
              stderr,
              "%s: building the %s pattern tables (about %.0f s and %s on %d thread%s)%s%s\n",
              program, layout.name, table_build_seconds(split, request.threads),
              megabytes(table_build_bytes(split)).c_str(), request.threads,
              request.threads == 1 ? "" : "s", dir.empty() ? "" : "; later runs load them from ",
              dir.c_str());
          announced = true;
        }
        try {
          uint64_t later = 0;  // the placements of the tables after this one
          for (size_t j = k + 1; j < order.size(); ++j)
            later += placement_count(layout.group[order[j]].size);
          BuildProgress progress;
          BuildReport report(request.progress, request.program,
                             "pattern table " + group_letters(group), "placements",
                             placement_count(group.size), later, progress);
          table = build_pattern_table(group, &progress);
        } catch (const std::bad_alloc&) {
          return Got::kNoMemory;
        }
        if (!path.empty()) {
          if (const int error = save_pattern_file(path, table); error != 0) {
            std::fprintf(stderr,
                         "%s: cannot keep pattern table %s: %s; later runs build it again\n",
                         program, path.c_str(), std::strerror(error));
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
  std::string dir = table_dir(request);
  const char* program = request.program.c_str();
  if (dir.empty()) {
    std::fprintf(stderr,
                 "%s: no folder to keep pattern tables in (set HOME, XDG_CACHE_HOME or "
                 "PUZZLES_TABLE_DIR); they are built for this run only\n",
                 program);
  } else if (const int error = make_folders(dir); error != 0) {
    std::fprintf(stderr,
                 "%s: cannot make the pattern table folder %s: %s; tables are built for "
                 "this run only\n",
                 program, dir.c_str(), std::strerror(error));
    dir.clear();
  }
  // Up front, the strongest split that fits what the process has left beside the run's other
  // needs; later, a step down for each allocation that fails after all. One line each.
  TableFitRequest up_front = table_fit_request(request.split, dir);
  up_front.room = room_left(request.beside);
  const TableFit fit = strongest_table_fit(up_front);
  std::optional<PatternSplit> split = fit.fits ? fit.split : std::nullopt;
  if (split != request.split)
    std::fprintf(stderr, "%s: %s\n", program,
                 step_down_line(request.split, split, up_front.room).c_str());
  while (split) {
    try {
      std::vector<PatternTable> tables;
      if (get_split(request, *split, dir, &tables) == Got::kTables)
        return std::make_unique<const PatternTables>(assemble_tables(*split, std::move(tables)));
    } catch (const std::bad_alloc&) {
    }
    const std::optional<PatternSplit> next = weaker_step(*split);
    std::fprintf(stderr, "%s: %s\n", program,
                 step_down_line(*split, next, room_left(request.beside)).c_str());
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

TableNeed table_need(PatternSplit split, const std::string& dir) {
  TableNeed need;
  need.kept = pattern_tables_kept(split, dir);
  // A load reads each file into memory of its cells (whole huge pages for a large table), one
  // huge page more of address space held while a block is aligned. A build holds its working
  // state beside the tables already made, its arrays on whole huge pages too (two more are
  // counted for their rounding); the allocator's blocks around them take up to 1/8 more of data
  // and address space than is touched.
  need.memory = need.kept ? table_bytes(split) : table_build_bytes(split) + 2 * kHugePageBytes;
  const uint64_t slack =
      need.kept ? kHugePageBytes : std::max<uint64_t>(need.memory / 8, 2 * kHugePageBytes);
  need.data = need.memory + slack;
  need.address = need.memory + slack;
  return need;
}

TableFitRequest table_fit_request(PatternSplit asked, const std::string& dir) {
  TableFitRequest request;
  request.asked = asked;
  for (const PatternSplit s : {PatternSplit::k78, PatternSplit::k663, PatternSplit::k555})
    request.needs[static_cast<size_t>(s)] = table_need(s, dir);
  return request;
}

TableRoom room_left(const TableNeed& beside) {
  const auto less = [](uint64_t room, uint64_t used) { return room > used ? room - used : 0; };
  const ProcessMemory now = process_memory();
  TableRoom room;
  if (const uint64_t available = memory_available_bytes(); available != 0)
    room.memory = less(available, beside.memory);
  if (now.data_limit != 0) room.data = less(less(now.data_limit, now.data_bytes), beside.data);
  if (now.address_limit != 0)
    room.address = less(less(now.address_limit, now.address_bytes), beside.address);
  return room;
}

std::string step_down_line(PatternSplit from, std::optional<PatternSplit> to,
                           const TableRoom& room) {
  const uint64_t left = std::min({room.memory, room.data, room.address});
  std::string line = std::string("not enough memory for the ") + split_layout(from).name +
                     " pattern tables (about " + megabytes(table_build_bytes(from)) +
                     " to build, " + megabytes(table_bytes(from)) + " to load; " +
                     (left == kNoRoomLimit ? std::string("?") : megabytes(left)) +
                     " left to the process); ";
  line += to ? std::string("using the ") + split_layout(*to).name + " tables"
             : std::string("using Manhattan distance and linear conflicts");
  return line;
}

uint64_t table_bytes(PatternSplit split) {
  const SplitLayout& layout = split_layout(split);
  uint64_t bytes = 0;
  for (int g = 0; g < layout.groups; ++g)
    bytes += huge_block_bytes(table_cell_bytes(layout.group[g].size));
  return bytes;
}

uint64_t table_build_bytes(PatternSplit split) {
  const SplitLayout& layout = split_layout(split);
  uint64_t tables = 0;
  uint64_t work = 0;
  for (int g = 0; g < layout.groups; ++g) {
    const uint64_t cells = table_cell_bytes(layout.group[g].size);
    tables += cells;
    work = std::max(work, build_bytes(layout.group[g].size) - cells);
  }
  return tables + work;
}

double table_build_seconds(PatternSplit split, int threads) {
  const SplitLayout& layout = split_layout(split);
  const int cores = static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
  const int used = std::max(1, std::min(threads, cores));
  double work = 0;
  for (int g = 0; g < layout.groups; ++g)
    work += build_thread_seconds(layout.group[g].size);
  return work / std::pow(used, 0.9);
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
