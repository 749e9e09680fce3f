#include "budget/memory_probe.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr size_t kPathBytes = 4096;

// The text of a small file, read with no heap; "" when it cannot be read.
void read_small_file(const char* path, char* text, size_t size) {
  text[0] = '\0';
  const int fd = open(path, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return;
  const ssize_t n = read(fd, text, size - 1);
  close(fd);
  text[n > 0 ? n : 0] = '\0';
}

// MemAvailable of /proc/meminfo in bytes, else the physical memory; 0 when neither is known.
uint64_t machine_available() {
  char text[4096];
  read_small_file("/proc/meminfo", text, sizeof text);
  if (const char* field = std::strstr(text, "MemAvailable:")) {
    return std::strtoull(field + 13, nullptr, 10) * 1024u;
  }
  const long pages = sysconf(_SC_PHYS_PAGES);
  const long page_size = sysconf(_SC_PAGESIZE);
  return pages > 0 && page_size > 0 ? static_cast<uint64_t>(pages) * page_size : 0;
}

// What one cgroup's limit still allows, from the limit and usage files in `folder`; 0 when the
// files cannot be read or set no limit.
uint64_t limit_left(const char* folder, const char* limit_name, const char* usage_name) {
  char path[kPathBytes];
  char text[64];
  if (std::snprintf(path, sizeof path, "%s/%s", folder, limit_name) >= int{sizeof path}) return 0;
  read_small_file(path, text, sizeof text);
  if (text[0] < '0' || text[0] > '9') return 0;  // absent, or "max"
  const uint64_t limit = std::strtoull(text, nullptr, 10);
  if (limit >= (uint64_t{1} << 62)) return 0;  // the "no limit" figure of the older interface
  if (std::snprintf(path, sizeof path, "%s/%s", folder, usage_name) >= int{sizeof path}) return 0;
  read_small_file(path, text, sizeof text);
  const uint64_t used = std::strtoull(text, nullptr, 10);
  return limit > used ? limit - used : 1;
}

uint64_t least(uint64_t a, uint64_t b) {
  if (a == 0) return b;
  if (b == 0) return a;
  return a < b ? a : b;
}

// The least allowance over `base` + `cgroup` and each folder above it, up to `base` itself.
uint64_t hierarchy_left(const char* base, const char* cgroup, const char* limit_name,
                        const char* usage_name) {
  char folder[kPathBytes];
  const int n = std::snprintf(folder, sizeof folder, "%s%s", base, cgroup);
  if (n <= 0 || static_cast<size_t>(n) >= sizeof folder) return 0;
  const size_t base_length = std::strlen(base);
  uint64_t left = 0;
  for (;;) {
    left = least(left, limit_left(folder, limit_name, usage_name));
    char* slash = std::strrchr(folder, '/');
    if (slash == nullptr || static_cast<size_t>(slash - folder) < base_length) break;
    *slash = '\0';
  }
  return left;
}

}  // namespace

uint64_t cgroup_memory_left(const char* proc_cgroup, const char* mount_root) {
  char unified[kPathBytes];
  char hybrid[kPathBytes];
  char legacy[kPathBytes];
  std::snprintf(unified, sizeof unified, "%s", mount_root);
  std::snprintf(hybrid, sizeof hybrid, "%s/unified", mount_root);
  std::snprintf(legacy, sizeof legacy, "%s/memory", mount_root);
  uint64_t left = 0;
  // Each line is "ID:CONTROLLERS:PATH": "0::PATH" for the unified hierarchy, a line naming
  // "memory" among its controllers for the older one.
  for (const char* line = proc_cgroup; *line != '\0';) {
    const char* end = std::strchr(line, '\n');
    if (end == nullptr) end = line + std::strlen(line);
    const char* first = static_cast<const char*>(std::memchr(line, ':', end - line));
    const char* second =
        first ? static_cast<const char*>(std::memchr(first + 1, ':', end - first - 1)) : nullptr;
    if (second != nullptr && static_cast<size_t>(end - second) < kPathBytes / 2) {
      char path[kPathBytes / 2];
      std::memcpy(path, second + 1, end - second - 1);
      path[end - second - 1] = '\0';
      if (path[1] == '\0') path[0] = '\0';  // "/" is the base folder itself
      const size_t controllers = second - first - 1;
      if (controllers == 0) {
        left = least(left, hierarchy_left(unified, path, "memory.max", "memory.current"));
        left = least(left, hierarchy_left(hybrid, path, "memory.max", "memory.current"));
      } else {
        char names[256];
        const size_t length = controllers < sizeof names - 3 ? controllers : sizeof names - 3;
        names[0] = ',';
        std::memcpy(names + 1, first + 1, length);
        names[length + 1] = ',';
        names[length + 2] = '\0';
        if (std::strstr(names, ",memory,") != nullptr) {
          left = least(
              left, hierarchy_left(legacy, path, "memory.limit_in_bytes", "memory.usage_in_bytes"));
        }
      }
    }
    line = *end == '\n' ? end + 1 : end;
  }
  return left;
}

uint64_t memory_available_bytes() {
  char proc_cgroup[4096];
  read_small_file("/proc/self/cgroup", proc_cgroup, sizeof proc_cgroup);
  // Without the file, the cgroup the process sees at the root of each mount is the best guess.
  if (proc_cgroup[0] == '\0') std::snprintf(proc_cgroup, sizeof proc_cgroup, "0::/\n0:memory:/\n");
  return least(machine_available(), cgroup_memory_left(proc_cgroup, "/sys/fs/cgroup"));
}

namespace {

// The kB figure of `field` ("VmRSS:") in the text of /proc/self/status, in bytes; 0 when absent.
uint64_t status_bytes(const char* text, const char* field) {
  const char* at = std::strstr(text, field);
  return at == nullptr ? 0 : std::strtoull(at + std::strlen(field), nullptr, 10) * 1024u;
}

uint64_t soft_limit(int resource) {
  rlimit limit;
  if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return 0;
  return static_cast<uint64_t>(limit.rlim_cur);
}

}  // namespace

ProcessMemory process_memory() {
  char text[4096];
  read_small_file("/proc/self/status", text, sizeof text);
  return ProcessMemory{status_bytes(text, "VmRSS:"), status_bytes(text, "VmSize:"),
                       status_bytes(text, "VmData:"), soft_limit(RLIMIT_AS),
                       soft_limit(RLIMIT_DATA)};
}
