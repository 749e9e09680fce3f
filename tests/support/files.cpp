#include "support/files.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

namespace {

// Every scratch directory of a test program lies in one folder of its own,
// $TMPDIR/puzzles-test-XXXXXX, made at the first need and removed, with all it holds, when the
// program that made it ends. Its name is passed down in the environment, so that a death
// test's child, whether forked or started again from the program (which then makes its
// directories before the statement it dies in), makes its directories inside it too and leaves
// nothing of its own when it dies; only the program that made the folder removes it.
constexpr char kRootVariable[] = "PUZZLES_TEST_SCRATCH";

struct ScratchRoot {
  std::string path;
  long owner = 0;  // the process that made it
  ~ScratchRoot() {
    if (owner != static_cast<long>(getpid()) || path.empty()) return;
    if (std::getenv("PUZZLES_KEEP_TEST_DIRS") != nullptr) return;
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
};

ScratchRoot root;

// The folder, made now when neither this process nor one it came from has made it.
const std::string& scratch_root() {
  if (!root.path.empty()) return root.path;
  if (const char* inherited = std::getenv(kRootVariable);
      inherited != nullptr && *inherited == '/' && std::filesystem::is_directory(inherited)) {
    root.path = inherited;
    return root.path;
  }
  const char* base = std::getenv("TMPDIR");
  std::string pattern =
      std::string(base != nullptr && *base != '\0' ? base : "/tmp") + "/puzzles-test-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return root.path;
  // Open to other users as a folder of $TMPDIR is (each directory inside is the maker's alone
  // unless a test opens it), so that a test acting as another user can reach its directory.
  chmod(pattern.c_str(), 0755);
  root.path = pattern;
  root.owner = static_cast<long>(getpid());
  setenv(kRootVariable, root.path.c_str(), 1);
  return root.path;
}

}  // namespace

std::string new_temp_dir() {
  const std::string& base = scratch_root();
  if (base.empty()) return "";
  std::string pattern = base + "/dir-XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) return "";
  return pattern;
}

std::string file_content(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return "";
  std::string text;
  char chunk[65536];
  size_t n;
  while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
    text.append(chunk, n);
  std::fclose(f);
  return text;
}

void enter_child_sandbox(const std::string& dir) {
  if (chdir(dir.c_str()) != 0) std::abort();
  std::fflush(stdout);
  const int fd = open("screen.txt", O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(fd, STDOUT_FILENO);
  close(fd);
  std::freopen("/dev/null", "r", stdin);
}

bool patch_file(const std::string& path, long offset, const std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "r+b");
  if (f == nullptr) return false;
  const bool written = std::fseek(f, offset, SEEK_SET) == 0 &&
                       std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  return std::fclose(f) == 0 && written;
}
