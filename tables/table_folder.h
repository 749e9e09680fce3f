// The folder that kept tables live in: made when missing, and locked while a table is built in
// it, so that two processes that need the same table at once build it once (the second waits,
// then loads what the first kept). tables/pattern_source.h names the folder.
//
// Nothing here fails except where marked.
#pragma once

#include <string>

// Makes `dir` and the folders above it that are missing (mode 0700, as a cache folder wants).
// Returns 0 or the errno of the first failure (ENOTDIR when `dir` is something else).
int make_folders(const std::string& dir);

// An exclusive lock on the file `lock_name` in `dir`, held from construction to destruction
// when it could be had at all: a folder that cannot hold the lock file cannot hold tables
// either, so there is nothing to guard then. While another process holds it, the constructor
// waits, first saying so on stderr when `tell` ("PROGRAM: waiting for another process building
// WHAT in DIR").
class FolderLock {
 public:
  FolderLock(const std::string& dir, const char* lock_name, const std::string& program,
             const char* what, bool tell);
  ~FolderLock();
  FolderLock(const FolderLock&) = delete;
  FolderLock& operator=(const FolderLock&) = delete;

 private:
  int fd_ = -1;
};
