#include "batch/replace_file.h"

#include <fcntl.h>
#include <pthread.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>

bool replace_file_try_unnamed = true;
int replace_file_sync_error = 0;

namespace {

constexpr int kMaxLinks = 40;
constexpr char kOwnDescriptors[] = "/proc/self/fd";

// The new file of the replacement in progress while it has a name, removed by on_ending_signal
// when a signal ends the process before the commit or the abort: null when there is none.
std::atomic<const char*> pending_temp{nullptr};
static_assert(std::atomic<const char*>::is_always_lock_free);

constexpr int kEndingSignals[] = {SIGINT,  SIGTERM, SIGHUP,  SIGQUIT, SIGPIPE,   SIGALRM,
                                  SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF};
constexpr int kEndingSignalCount = sizeof kEndingSignals / sizeof kEndingSignals[0];
struct sigaction saved_actions[kEndingSignalCount];

// Removes the pending new file, puts back the action the signal had before the file was named
// and raises the signal again: once this handler returns, that action (the default, which ends
// the process, or a handler of the program's own) takes it. Async-signal-safe.
void on_ending_signal(int signal_number) {
  const int saved_errno = errno;
  if (const char* temp = pending_temp.exchange(nullptr)) unlink(temp);
  for (int i = 0; i < kEndingSignalCount; ++i)
    if (kEndingSignals[i] == signal_number) sigaction(signal_number, &saved_actions[i], nullptr);
  raise(signal_number);
  errno = saved_errno;
}

// From now until disarm_signals, a signal that ends the process removes `temp` first. A signal
// the process ignores stays ignored.
void arm_signals(const char* temp) {
  pending_temp.store(temp);
  struct sigaction action {};
  action.sa_handler = on_ending_signal;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kEndingSignalCount; ++i) {
    sigaction(kEndingSignals[i], nullptr, &saved_actions[i]);
    if (saved_actions[i].sa_handler != SIG_IGN) sigaction(kEndingSignals[i], &action, nullptr);
  }
}

void disarm_signals() {
  pending_temp.store(nullptr);
  for (int i = 0; i < kEndingSignalCount; ++i)
    if (saved_actions[i].sa_handler != SIG_IGN)
      sigaction(kEndingSignals[i], &saved_actions[i], nullptr);
}

// Holds the ending signals back in this thread while a new name comes into being and its
// removal is armed, so that no moment leaves a name that a signal would not remove.
class HeldSignals {
 public:
  HeldSignals() {
    sigset_t ending;
    sigemptyset(&ending);
    for (const int signal_number : kEndingSignals)
      sigaddset(&ending, signal_number);
    pthread_sigmask(SIG_BLOCK, &ending, &before_);
  }
  ~HeldSignals() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

 private:
  sigset_t before_;
};

// Copies `text` into `out` (PATH_MAX bytes); false when it does not fit.
bool copy_path(char* out, const char* text) {
  const size_t n = std::strlen(text);
  if (n >= PATH_MAX) return false;
  std::memcpy(out, text, n + 1);
  return true;
}

// The length of the folder part of `path` including its final '/', 0 when there is none.
size_t folder_length(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash == nullptr ? 0 : static_cast<size_t>(slash - path) + 1;
}

// The folder of `path` into `folder` (PATH_MAX bytes): "." when the path has none.
void folder_of(const char* path, char* folder) {
  const size_t keep = folder_length(path);
  if (keep == 0) {
    std::memcpy(folder, ".", 2);
    return;
  }
  std::memcpy(folder, path, keep);
  folder[keep] = '\0';
}

// The descriptor that `path` names when it is an entry of the process's own descriptor folder
// (/proc/self/fd, also reached as /dev/fd or /proc/PID/fd), else -1.
int own_descriptor(const char* path) {
  const char* base = path + folder_length(path);
  const size_t digits = std::strlen(base);
  if (digits == 0 || digits > 9 || std::strspn(base, "0123456789") != digits) return -1;
  char folder[PATH_MAX];
  folder_of(path, folder);
  struct stat here, own;
  if (stat(folder, &here) != 0 || stat(kOwnDescriptors, &own) != 0) return -1;
  if (here.st_dev != own.st_dev || here.st_ino != own.st_ino) return -1;
  return static_cast<int>(std::strtol(base, nullptr, 10));
}

// Follows symbolic links from file->target until a name that is not a link (or does not
// exist), or, when `find_descriptors`, until a name of the process's own descriptors, whose
// number goes to *descriptor (else -1). Returns 0 or an errno.
int follow_links(ReplaceFile* file, bool find_descriptors, int* descriptor) {
  *descriptor = -1;
  for (int hops = 0;; ++hops) {
    if (find_descriptors && (*descriptor = own_descriptor(file->target)) >= 0) return 0;
    struct stat st;
    if (lstat(file->target, &st) != 0) return errno == ENOENT ? 0 : errno;
    if (!S_ISLNK(st.st_mode)) return 0;
    if (hops == kMaxLinks) return ELOOP;
    char link[PATH_MAX];
    const ssize_t n = readlink(file->target, link, sizeof link - 1);
    if (n < 0) return errno;
    link[n] = '\0';
    if (link[0] == '/') {
      if (!copy_path(file->target, link)) return ENAMETOOLONG;
      continue;
    }
    const size_t keep = folder_length(file->target);
    if (keep + static_cast<size_t>(n) >= PATH_MAX) return ENAMETOOLONG;
    std::memcpy(file->target + keep, link, static_cast<size_t>(n) + 1);
  }
}

// Why this process may not write `path`, whose mode is `mode`: EACCES when the permission bits
// allow no write at all or not this process's, EROFS on a read-only file system, and so on
// (faccessat's reason); 0 when it may.
int write_refusal(const char* path, mode_t mode) {
  if ((mode & 0222) == 0) return EACCES;
  return faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0 ? 0 : errno;
}

// Writes through the process's own descriptor `fd`, which must be open for writing.
int open_descriptor(ReplaceFile* file, int fd) {
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || (flags & O_ACCMODE) == O_RDONLY) return EBADF;
  file->fd = fd;
  file->in_place = true;
  file->borrowed = true;
  return 0;
}

// True when `st` is the file or FIFO open as standard output, and that is open for writing.
bool is_standard_output(const struct stat& st) {
  if (!S_ISREG(st.st_mode) && !S_ISFIFO(st.st_mode)) return false;
  struct stat out;
  if (fstat(STDOUT_FILENO, &out) != 0) return false;
  const int flags = fcntl(STDOUT_FILENO, F_GETFL);
  return out.st_dev == st.st_dev && out.st_ino == st.st_ino && flags >= 0 &&
         (flags & O_ACCMODE) != O_RDONLY;
}

int open_in_place(ReplaceFile* file, const struct stat& st, const ReplaceOpenOptions& options) {
  file->in_place = true;
  if (const int error = write_refusal(file->target, st.st_mode); error != 0) return error;
  if (!S_ISFIFO(st.st_mode)) {
    const int fd = open(file->target, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return errno;
    file->fd = fd;
    return 0;
  }
  // A FIFO: at once when it has a reader, else (when asked to) after saying so, waiting for one.
  int fd = open(file->target, O_WRONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd >= 0 && fcntl(fd, F_SETFL, 0) != 0) {
    const int error = errno;
    close(fd);
    return error;
  }
  if (fd < 0 && (errno != ENXIO || !options.wait_for_reader)) return errno;
  if (fd < 0) {
    if (options.wait_notice != nullptr)
      write_fully(STDERR_FILENO, options.wait_notice, std::strlen(options.wait_notice));
    do
      fd = open(file->target, O_WRONLY | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0) return errno;
  }
  file->fd = fd;
  return 0;
}

// The mode a new file gets: 0666 less the process's umask.
mode_t new_file_mode() {
  const mode_t mask = umask(0);
  umask(mask);
  return 0666 & ~mask;
}

// Writes into file->temp the name "<folder>/.<name>.XXXXXX" of a new file beside the target,
// the name part cut so that it stays within the folder's longest name. False when no such name
// fits the path.
bool temp_pattern(ReplaceFile* file, const char* folder) {
  const size_t keep = folder_length(file->target);
  const char* base = file->target + keep;
  long name_max = pathconf(folder, _PC_NAME_MAX);
  if (name_max < 14) name_max = 255;
  size_t length = std::strlen(base) + 8;  // '.' + base + ".XXXXXX"
  if (length > static_cast<size_t>(name_max)) length = static_cast<size_t>(name_max);
  if (keep + length >= PATH_MAX) length = PATH_MAX - 1 - keep;
  if (length < 9) return false;
  char* at = file->temp + keep;
  std::memcpy(file->temp, file->target, keep);
  *at = '.';
  std::memcpy(at + 1, base, length - 8);
  std::memcpy(at + length - 7, ".XXXXXX", 8);
  return true;
}

// Fills the six X of file->temp's pattern with letters from a counter, the clock and the pid:
// a different name on every call, for a new name to be tried until one is free.
void fill_temp_letters(ReplaceFile* file, unsigned attempt) {
  constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  uint64_t v = static_cast<uint64_t>(now.tv_nsec) ^ (static_cast<uint64_t>(now.tv_sec) << 30) ^
               (static_cast<uint64_t>(getpid()) << 12) ^ (uint64_t{attempt} * 0x9E3779B97F4A7C15u);
  v ^= v >> 31;
  v *= 0xBF58476D1CE4E5B9u;
  v ^= v >> 29;
  char* x = file->temp + std::strlen(file->temp) - 6;
  for (int i = 0; i < 6; ++i, v /= 62)
    x[i] = kLetters[v % 62];
}

// A file this process may not rename over: in a sticky folder, owned by someone else, in a
// folder owned by someone else, and the process not root.
bool sticky_refused(const struct stat& dir, const struct stat& old) {
  const uid_t me = geteuid();
  return (dir.st_mode & S_ISVTX) != 0 && me != 0 && me != old.st_uid && me != dir.st_uid;
}

// Makes the new file: unnamed where the file system allows it, else under the pattern's name.
int create_new_file(ReplaceFile* file, const char* folder, mode_t mode) {
  if (replace_file_try_unnamed && access(kOwnDescriptors, X_OK) == 0) {
    const int fd = open(folder, O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
    if (fd >= 0) {
      file->fd = fd;
      file->unnamed = true;
      return 0;
    }
    // Lacking in the file system (EOPNOTSUPP) or the kernel (EISDIR, EINVAL): a named file.
    if (errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) return errno;
  }
  const HeldSignals held;
  const int fd = mkostemp(file->temp, O_CLOEXEC);
  if (fd < 0) {
    const int error = errno;
    file->temp[0] = '\0';
    return error;
  }
  arm_signals(file->temp);
  file->fd = fd;
  return 0;
}

int open_new_file(ReplaceFile* file, const struct stat* old) {
  char folder[PATH_MAX];
  folder_of(file->target, folder);
  struct stat dir;
  if (stat(folder, &dir) != 0) return errno;
  if (const int error = write_refusal(folder, dir.st_mode); error != 0) return error;
  if (old != nullptr && sticky_refused(dir, *old)) return EPERM;
  if (!temp_pattern(file, folder)) return ENAMETOOLONG;
  const mode_t mode = old != nullptr ? (old->st_mode & 07777) : new_file_mode();
  if (const int error = create_new_file(file, folder, mode); error != 0) {
    file->temp[0] = '\0';
    return error;
  }
  // The old file's owner and group where the process may give them (root: always), then its
  // mode, which a change of owner may have cut.
  if (old != nullptr) {
    if (fchown(file->fd, geteuid() == 0 ? old->st_uid : static_cast<uid_t>(-1), old->st_gid) != 0)
      errno = 0;
  }
  if (fchmod(file->fd, mode) != 0) {
    const int error = errno;
    replace_file_abort(file);
    return error;
  }
  return 0;
}

// Gives the unnamed new file a free name of the pattern in file->temp, its removal armed.
int name_new_file(ReplaceFile* file) {
  char self[64];
  std::snprintf(self, sizeof self, "%s/%d", kOwnDescriptors, file->fd);
  const HeldSignals held;
  for (unsigned attempt = 0; attempt < 100; ++attempt) {
    fill_temp_letters(file, attempt);
    if (linkat(AT_FDCWD, self, AT_FDCWD, file->temp, AT_SYMLINK_FOLLOW) == 0) {
      file->unnamed = false;
      arm_signals(file->temp);
      return 0;
    }
    if (errno != EEXIST) return errno;
  }
  return EEXIST;
}

// Puts the new file's content on the disk: 0 or the errno of the fsync (or of the test hook,
// replace_file_sync_error, which stands in for a failing one once).
int sync_new_file(const ReplaceFile* file) {
  if (const int error = replace_file_sync_error; error != 0) {
    replace_file_sync_error = 0;
    return error;
  }
  return fsync(file->fd) == 0 ? 0 : errno;
}

// Flushes the folder of file->target to the disk, so that the rename survives a crash. The
// replacement is done by then whatever happens here, so a folder that cannot be synced changes
// nothing.
void sync_folder(const ReplaceFile* file) {
  char folder[PATH_MAX];
  folder_of(file->target, folder);
  const int fd = open(folder, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  fsync(fd);
  close(fd);
}

}  // namespace

int replace_file_open(ReplaceFile* file, const char* path, const ReplaceOpenOptions& options) {
  file->fd = -1;
  file->in_place = false;
  file->borrowed = false;
  file->unnamed = false;
  file->temp[0] = '\0';
  if (path[0] == '\0') return ENOENT;
  if (!copy_path(file->target, path)) return ENAMETOOLONG;
  int descriptor = -1;
  if (const int error = follow_links(file, options.through_descriptors, &descriptor); error != 0)
    return error;
  if (descriptor >= 0) return open_descriptor(file, descriptor);
  struct stat st;
  if (stat(file->target, &st) != 0) {
    if (errno != ENOENT) return errno;
    return open_new_file(file, nullptr);
  }
  if (S_ISDIR(st.st_mode)) return EISDIR;
  if (options.through_descriptors && is_standard_output(st))
    return open_descriptor(file, STDOUT_FILENO);
  if (!S_ISREG(st.st_mode) && options.files_only) {
    // The name itself, a link or the special file, is replaced; what it names is not touched.
    copy_path(file->target, path);
    return open_new_file(file, nullptr);
  }
  if (!S_ISREG(st.st_mode)) return open_in_place(file, st, options);
  if (const int error = write_refusal(file->target, st.st_mode); error != 0) return error;
  return open_new_file(file, &st);
}

bool replace_file_room(const ReplaceFile* file, uint64_t* free_bytes) {
  struct stat st;
  struct statvfs fs;
  if (file->fd < 0 || fstat(file->fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  if (fstatvfs(file->fd, &fs) != 0) return false;
  *free_bytes = static_cast<uint64_t>(fs.f_bavail) * static_cast<uint64_t>(fs.f_frsize);
  return true;
}

int write_fully(int fd, const void* data, size_t size) {
  const char* at = static_cast<const char*>(data);
  while (size > 0) {
    const ssize_t n = write(fd, at, size);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return errno;
    if (n == 0) return EIO;
    at += n;
    size -= static_cast<size_t>(n);
  }
  return 0;
}

int replace_file_write(ReplaceFile* file, const void* data, size_t size) {
  if (file->fd < 0) return EBADF;
  return write_fully(file->fd, data, size);
}

int replace_file_commit(ReplaceFile* file) {
  if (file->fd < 0) return EBADF;
  if (file->in_place) {
    const int fd = file->fd;
    file->fd = -1;
    if (file->borrowed) return 0;
    return close(fd) == 0 ? 0 : errno;
  }
  // The content first, then a name: an unnamed file is linked into the folder only once its
  // data is on the disk.
  int error = sync_new_file(file);
  if (error == 0 && file->unnamed) error = name_new_file(file);
  const int fd = file->fd;
  file->fd = -1;
  if (close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && rename(file->temp, file->target) != 0) error = errno;
  if (error != 0) {
    replace_file_abort(file);
    return error;
  }
  disarm_signals();
  file->temp[0] = '\0';
  sync_folder(file);
  return 0;
}

void replace_file_abort(ReplaceFile* file) {
  if (file->fd >= 0 && !file->borrowed) close(file->fd);
  file->fd = -1;
  if (file->temp[0] != '\0' && !file->unnamed) {
    unlink(file->temp);
    disarm_signals();
  }
  file->temp[0] = '\0';
  file->unnamed = false;
}

void replace_file_drop_pending() {
  if (const char* temp = pending_temp.exchange(nullptr)) unlink(temp);
}
