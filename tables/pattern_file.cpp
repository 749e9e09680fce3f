#include "tables/pattern_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "batch/replace_file.h"

namespace {

constexpr char kMagic[8] = {'P', 'Z', 'L', 'P', 'T', 'B', 'L', '\n'};
constexpr size_t kHeaderBytes = 64;

struct Header {
  char magic[8];
  uint32_t version;
  uint32_t size;
  uint8_t tiles[8];
  uint64_t entries;
  uint64_t cell_bytes;
  uint64_t cell_checksum;
  uint64_t header_checksum;
  uint64_t zero;
};
static_assert(sizeof(Header) == kHeaderBytes);

Header header_of(const PatternTable& table) {
  Header h{};
  std::memcpy(h.magic, kMagic, sizeof kMagic);
  h.version = kPatternFileVersion;
  h.size = static_cast<uint32_t>(table.group.size);
  std::memcpy(h.tiles, table.group.tiles, sizeof h.tiles);
  h.entries = table.entries;
  h.cell_bytes = table.cells.size();
  h.cell_checksum = pattern_checksum(table.cells.data(), table.cells.size());
  h.header_checksum = pattern_checksum(reinterpret_cast<const uint8_t*>(&h), 48);
  return h;
}

// Reads exactly `size` bytes: 0, the errno of a failed read, or -1 at an early end.
int read_fully(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    const ssize_t n = read(fd, p, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return -1;
    p += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

// What `st` is when it is not a regular file ("a directory", "a FIFO", ...); null for a file.
const char* not_a_file(const struct stat& st) {
  if (S_ISREG(st.st_mode)) return nullptr;
  if (S_ISDIR(st.st_mode)) return "a directory";
  if (S_ISFIFO(st.st_mode)) return "a FIFO";
  if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode)) return "a device";
  if (S_ISSOCK(st.st_mode)) return "a socket";
  return "a special file";
}

}  // namespace

std::string pattern_file_name(const PatternGroup& group) {
  return "pattern-" + group_letters(group) + ".tbl";
}

uint64_t pattern_file_bytes(const PatternGroup& group) {
  return kHeaderBytes + table_cell_bytes(group.size);
}

uint64_t pattern_checksum(const uint8_t* data, size_t size) {
  constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
  constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t lane[4] = {kPrime1, kPrime2, ~kPrime1, ~kPrime2};
  size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    for (int k = 0; k < 4; ++k) {
      uint64_t word;
      std::memcpy(&word, data + i + 8 * k, sizeof word);
      lane[k] = std::rotl(lane[k] + word * kPrime2, 31) * kPrime1;
    }
  }
  uint64_t h = size;
  for (int k = 0; k < 4; ++k)
    h = (h ^ std::rotl(lane[k], 7 * k + 1)) * kPrime1;
  for (; i < size; ++i)
    h = (h ^ data[i]) * kPrime2;
  return h ^ (h >> 29);
}

LoadOutcome load_pattern_file(const std::string& path, const PatternGroup& group,
                              PatternTable* table, std::string* why) {
  // Only a regular file can hold a table: anything else of that name (a folder, a FIFO, a
  // device, or a link to one) is damage, found without reading it, and the open never waits (a
  // FIFO without a writer would hold a blocking open for ever).
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return LoadOutcome::kMissing;
    *why = std::strerror(errno);
    return LoadOutcome::kUnreadable;
  }
  if (const char* kind = not_a_file(st)) {
    *why = std::string("it is ") + kind + ", not a file";
    return LoadOutcome::kDamaged;
  }
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) {
    if (errno == ENOENT) return LoadOutcome::kMissing;
    *why = std::strerror(errno);
    return LoadOutcome::kUnreadable;
  }
  struct Closer {
    int fd;
    ~Closer() { close(fd); }
  } closer{fd};
  const uint64_t entries = placement_count(group.size);
  const uint64_t cell_bytes = table_cell_bytes(group.size);
  if (fstat(fd, &st) != 0) {
    *why = std::strerror(errno);
    return LoadOutcome::kUnreadable;
  }
  if (const char* kind = not_a_file(st)) {  // changed since the stat
    *why = std::string("it is ") + kind + ", not a file";
    return LoadOutcome::kDamaged;
  }
  if (static_cast<uint64_t>(st.st_size) != kHeaderBytes + cell_bytes) {
    *why = "it has " + std::to_string(st.st_size) + " bytes, not " +
           std::to_string(kHeaderBytes + cell_bytes);
    return LoadOutcome::kDamaged;
  }
  Header h{};
  if (const int error = read_fully(fd, &h, sizeof h); error != 0) {
    *why = error < 0 ? "it ends early" : std::strerror(error);
    return error < 0 ? LoadOutcome::kDamaged : LoadOutcome::kUnreadable;
  }
  uint8_t tiles[8] = {};
  std::memcpy(tiles, group.tiles, static_cast<size_t>(group.size));
  if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0 ||
      h.header_checksum != pattern_checksum(reinterpret_cast<const uint8_t*>(&h), 48)) {
    *why = "its header is not that of a pattern table";
    return LoadOutcome::kDamaged;
  }
  if (h.version != kPatternFileVersion) {
    *why = "it is of format " + std::to_string(h.version) + ", not " +
           std::to_string(kPatternFileVersion);
    return LoadOutcome::kDamaged;
  }
  if (h.size != static_cast<uint32_t>(group.size) || std::memcmp(h.tiles, tiles, 8) != 0 ||
      h.entries != entries || h.cell_bytes != cell_bytes || h.zero != 0) {
    *why = "it holds another group of tiles";
    return LoadOutcome::kDamaged;
  }
  PatternTable loaded{group, entries, {}};
  loaded.cells.resize(cell_bytes);
  if (const int error = read_fully(fd, loaded.cells.data(), cell_bytes); error != 0) {
    *why = error < 0 ? "it ends early" : std::strerror(error);
    return error < 0 ? LoadOutcome::kDamaged : LoadOutcome::kUnreadable;
  }
  if (pattern_checksum(loaded.cells.data(), cell_bytes) != h.cell_checksum) {
    *why = "its checksum does not match its content";
    return LoadOutcome::kDamaged;
  }
  *table = std::move(loaded);
  return LoadOutcome::kLoaded;
}

int save_pattern_file(const std::string& path, const PatternTable& table) {
  ReplaceFile file{};
  // A FIFO, a device or a link to one in the table's place is replaced, never written into.
  ReplaceOpenOptions options;
  options.files_only = true;
  if (const int error = replace_file_open(&file, path.c_str(), options); error != 0) return error;
  const Header h = header_of(table);
  int error = replace_file_write(&file, &h, sizeof h);
  if (error == 0) error = replace_file_write(&file, table.cells.data(), table.cells.size());
  if (error != 0) {
    replace_file_abort(&file);
    return error;
  }
  return replace_file_commit(&file);
}
