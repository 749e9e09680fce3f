/*
 * Makes a folder path level by level, and makes builders take turns through an flock held by an
 * open descriptor.
 */
#include "tables/table_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

int make_folders(const std::string& dir) {
  // Prefixes are made shortest first: "/a/b" gives "/a", then "/a/b".
  for (size_t i = 1; i <= dir.size(); ++i) {
    if (i < dir.size() && dir[i] != '/') continue;
    const std::string part = dir.substr(0, i);
    if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errno;
  }
  // mkdir gives EEXIST for a plain file too, so only this check tells it from a folder.
  struct stat st {};
  if (stat(dir.c_str(), &st) != 0) return errno;
  return S_ISDIR(st.st_mode) ? 0 : ENOTDIR;
}

FolderLock::FolderLock(const std::string& dir, const char* lock_name, const std::string& program,
                       const char* what, bool tell) {
  if (dir.empty()) return;
  fd_ = open((dir + "/" + lock_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) return;
  // Trying without blocking first lets an uncontended lock be taken without the notice.
  if (flock(fd_, LOCK_EX | LOCK_NB) == 0) return;
  if (tell) {
    std::fprintf(stderr, "%s: waiting for another process building %s in %s\n", program.c_str(),
                 what, dir.c_str());
  }
  while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
  }
}

FolderLock::~FolderLock() {
  if (fd_ >= 0) close(fd_);  // closing releases the lock
}
