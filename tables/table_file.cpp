/*
 * Loads and saves one table as a fixed 64-byte header followed by its raw cells, accepting a file
 * only when it matches the table the caller describes. A load takes two calls in order: open
 * checks the file's type, size and header and leaves the descriptor just past the header, then
 * read_cells reads on from there and checks the cells against the checksum open kept. Saving
 * builds its header with the same helper that open compares against, so the two sides agree on
 * each field.
 */
#include "tables/table_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>
#include <cerrno>
#include <cstring>

#include "batch/replace_file.h"

namespace {

// Written and read as raw bytes, so the order and widths of the fields are the file format; they
// add up to 64 with no padding.
struct Header {
  char magic[8];
  uint32_t version;
  uint32_t shape;
  uint8_t detail[8];
  uint64_t entries;
  uint64_t cell_bytes;
  uint64_t cell_checksum;
  uint64_t header_checksum;
  uint64_t zero;
};
static_assert(sizeof(Header) == kTableHeaderBytes);

// Both checksums and the zero field stay 0 here: a save fills in the checksums afterwards, and
// open compares field by field rather than the whole struct.
Header header_of(const TableFileKind& kind) {
  Header h{};
  std::memcpy(h.magic, kind.magic, sizeof h.magic);
  h.version = kind.version;
  h.shape = kind.shape;
  std::memcpy(h.detail, kind.detail, sizeof h.detail);
  h.entries = kind.entries;
  h.cell_bytes = kind.cell_bytes;
  return h;
}

// The 48 bytes end just after cell_checksum, so that field must be set before this is called.
uint64_t header_checksum(const Header& h) {
  return table_checksum(reinterpret_cast<const uint8_t*>(&h), 48);
}

// Reads exactly `size` bytes: 0, the errno of a failed read, or -1 at an early end.
int read_fully(int fd, void* data, size_t size) {
  auto* p = static_cast<uint8_t*>(data);
  while (size > 0) {
    // A read may return fewer bytes than asked, so the loop advances until none are left.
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

uint64_t table_checksum(const uint8_t* data, size_t size) {
  constexpr uint64_t kPrime1 = 0x9E3779B185EBCA87ull;
  constexpr uint64_t kPrime2 = 0xC2B2AE3D27D4EB4Full;
  uint64_t lane[4] = {kPrime1, kPrime2, ~kPrime1, ~kPrime2};
  // Full 32-byte blocks feed the four lanes, and the rest goes in byte by byte below: 70 bytes
  // make two blocks and a tail of 6.
  size_t i = 0;
  for (; i + 32 <= size; i += 32) {
    for (int k = 0; k < 4; ++k) {
      uint64_t word;
      std::memcpy(&word, data + i + 8 * k, sizeof word);
      lane[k] = std::rotl(lane[k] + word * kPrime2, 31) * kPrime1;
    }
  }
  // Starting from the size and rotating each lane by a different amount (1, 8, 15, 22) makes the
  // length and the order of the lanes count.
  uint64_t h = size;
  for (int k = 0; k < 4; ++k)
    h = (h ^ std::rotl(lane[k], 7 * k + 1)) * kPrime1;
  for (; i < size; ++i)
    h = (h ^ data[i]) * kPrime2;
  return h ^ (h >> 29);
}

// A failed open can leave the descriptor held, so it is closed here whatever the outcome was.
TableFileReader::~TableFileReader() {
  if (fd_ >= 0) close(fd_);
}

LoadOutcome TableFileReader::open(const std::string& path, const TableFileKind& kind,
                                  std::string* why) {
  // Only a regular file can hold a table: anything else of that name (a folder, a FIFO, a
  // device, or a link to one) is damage, found without reading it, and the open never waits (a
  // FIFO without a writer would hold a blocking open for ever).
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) {
    if (errno == ENOENT) return LoadOutcome::kMissing;
    *why = std::strerror(errno);
    return LoadOutcome::kUnreadable;
  }
  if (const char* what = not_a_file(st)) {
    *why = std::string("it is ") + what + ", not a file";
    return LoadOutcome::kDamaged;
  }
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd_ < 0) {
    if (errno == ENOENT) return LoadOutcome::kMissing;
    *why = std::strerror(errno);
    return LoadOutcome::kUnreadable;
  }
  // Asks about the file actually opened, whatever the path names by now; the size test below uses
  // this answer.
  if (fstat(fd_, &st) != 0) {
    *why = std::strerror(errno);
    return LoadOutcome::kUnreadable;
  }
  if (const char* what = not_a_file(st)) {  // changed since the stat
    *why = std::string("it is ") + what + ", not a file";
    return LoadOutcome::kDamaged;
  }
  // The size must match exactly, so trailing bytes are refused too: 1000 cell bytes need a file of
  // 1064.
  if (static_cast<uint64_t>(st.st_size) != table_file_bytes(kind)) {
    *why = "it has " + std::to_string(st.st_size) + " bytes, not " +
           std::to_string(table_file_bytes(kind));
    return LoadOutcome::kDamaged;
  }
  Header h{};
  if (const int error = read_fully(fd_, &h, sizeof h); error != 0) {
    *why = error < 0 ? "it ends early" : std::strerror(error);
    return error < 0 ? LoadOutcome::kDamaged : LoadOutcome::kUnreadable;
  }
  const Header want = header_of(kind);
  // The checksum is tested before version and shape, so a corrupted field is not reported as
  // another format or another table.
  if (std::memcmp(h.magic, want.magic, sizeof h.magic) != 0 ||
      h.header_checksum != header_checksum(h)) {
    *why = std::string("its header is not that of ") + kind.what;
    return LoadOutcome::kDamaged;
  }
  if (h.version != want.version) {
    *why = "it is of format " + std::to_string(h.version) + ", not " + std::to_string(want.version);
    return LoadOutcome::kDamaged;
  }
  if (h.shape != want.shape || std::memcmp(h.detail, want.detail, sizeof h.detail) != 0 ||
      h.entries != want.entries || h.cell_bytes != want.cell_bytes || h.zero != 0) {
    *why = std::string("it holds ") + kind.other;
    return LoadOutcome::kDamaged;
  }
  // Equal to kind.cell_bytes by now, so a buffer sized from the kind holds what read_cells reads.
  cell_bytes_ = h.cell_bytes;
  cell_checksum_ = h.cell_checksum;
  return LoadOutcome::kLoaded;
}

// The cells are checked only after they are in the caller's buffer, so its content counts only on
// kLoaded.
LoadOutcome TableFileReader::read_cells(uint8_t* cells, std::string* why) {
  if (const int error = read_fully(fd_, cells, cell_bytes_); error != 0) {
    *why = error < 0 ? "it ends early" : std::strerror(error);
    return error < 0 ? LoadOutcome::kDamaged : LoadOutcome::kUnreadable;
  }
  if (table_checksum(cells, cell_bytes_) != cell_checksum_) {
    *why = "its checksum does not match its content";
    return LoadOutcome::kDamaged;
  }
  return LoadOutcome::kLoaded;
}

int save_table_file(const std::string& path, const TableFileKind& kind, const uint8_t* cells) {
  ReplaceFile file{};
  // A FIFO, a device or a link to one in the table's place is replaced, never written into.
  ReplaceOpenOptions options;
  options.files_only = true;
  if (const int error = replace_file_open(&file, path.c_str(), options); error != 0) return error;
  Header h = header_of(kind);
  // Cells first, then header: the header's checksum covers this one.
  h.cell_checksum = table_checksum(cells, kind.cell_bytes);
  h.header_checksum = header_checksum(h);
  int error = replace_file_write(&file, &h, sizeof h);
  if (error == 0) error = replace_file_write(&file, cells, kind.cell_bytes);
  if (error != 0) {
    replace_file_abort(&file);
    return error;
  }
  return replace_file_commit(&file);
}
