// Whole-or-nothing replacement of files: new files, replaced files, links, in-place targets, and
// every open error leaving the folder as it was.
#include "batch/replace_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

namespace fs = std::filesystem;

void write_text(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

std::set<std::string> folder_names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// Opens, writes and commits; the first non-zero errno, with an abort after a failed write.
int replace_with_options(const std::string& path, const std::string& text,
                         const ReplaceOpenOptions& options) {
  ReplaceFile file;
  if (const int error = replace_file_open(&file, path.c_str(), options); error != 0) return error;
  if (const int error = replace_file_write(&file, text.data(), text.size()); error != 0) {
    replace_file_abort(&file);
    return error;
  }
  return replace_file_commit(&file);
}

int replace_with(const std::string& path, const std::string& text) {
  return replace_with_options(path, text, ReplaceOpenOptions{});
}

// The content of a regular file; "" for anything else (reading a FIFO would block).
std::string regular_content(const std::string& path) {
  std::error_code ignored;
  return fs::is_regular_file(path, ignored) ? file_content(path) : "";
}

mode_t mode_of(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
}

TEST(ReplaceFile, NewFileGetsTheContentAndTheUmaskMode) {
  const std::string dir = new_temp_dir();
  const mode_t mask = umask(022);
  EXPECT_EQ(replace_with(dir + "/out.dat", "abc"), 0);
  umask(mask);
  EXPECT_EQ(file_content(dir + "/out.dat"), "abc");
  EXPECT_EQ(mode_of(dir + "/out.dat"), 0644u);
  EXPECT_EQ(folder_names(dir), (std::set<std::string>{"out.dat"}));
}

TEST(ReplaceFile, ExistingFileIsReplacedByANewFileKeepingItsMode) {
  const std::string dir = new_temp_dir();
  const std::string path = dir + "/out.dat";
  write_text(path, "old content, longer than the new");
  chmod(path.c_str(), 0640);
  struct stat before;
  ASSERT_EQ(stat(path.c_str(), &before), 0);
  EXPECT_EQ(replace_with(path, "new"), 0);
  struct stat after;
  ASSERT_EQ(stat(path.c_str(), &after), 0);
  EXPECT_NE(before.st_ino, after.st_ino);
  EXPECT_EQ(file_content(path), "new");
  EXPECT_EQ(mode_of(path), 0640u);
  EXPECT_EQ(folder_names(dir), (std::set<std::string>{"out.dat"}));
}

TEST(ReplaceFile, LinkIsKeptAndTheFileItPointsToReplaced) {
  const std::string dir = new_temp_dir();
  fs::create_directory(dir + "/real");
  write_text(dir + "/real/data", "old");
  fs::create_symlink("real/data", dir + "/link1");
  fs::create_symlink(dir + "/link1", dir + "/link2");  // absolute link to a relative one
  EXPECT_EQ(replace_with(dir + "/link2", "new"), 0);
  EXPECT_TRUE(fs::is_symlink(dir + "/link2"));
  EXPECT_TRUE(fs::is_symlink(dir + "/link1"));
  EXPECT_EQ(file_content(dir + "/real/data"), "new");
  EXPECT_EQ(folder_names(dir + "/real"), (std::set<std::string>{"data"}));
}

// The cases that differ between a new file made unnamed (O_TMPFILE) and a named one (as where
// the file system lacks O_TMPFILE, forced here through the test hook): each runs both ways.
class ReplaceFileNewFile : public testing::TestWithParam<bool> {
 protected:
  void SetUp() override {
    replace_file_try_unnamed = GetParam();
    if (GetParam() && !unnamed_files_work()) GTEST_SKIP() << "no O_TMPFILE here";
  }
  void TearDown() override { replace_file_try_unnamed = true; }

  static bool unnamed_files_work() {
    const std::string dir = new_temp_dir();
    ReplaceFile file;
    if (replace_file_open(&file, (dir + "/probe").c_str()) != 0) return false;
    const bool unnamed = file.unnamed;
    replace_file_abort(&file);
    return unnamed;
  }
};

TEST_P(ReplaceFileNewFile, AbortLeavesTheOldFileAndNoNewFile) {
  const std::string dir = new_temp_dir();
  const std::string path = dir + "/out.dat";
  write_text(path, "old");
  ReplaceFile file;
  ASSERT_EQ(replace_file_open(&file, path.c_str()), 0);
  ASSERT_EQ(replace_file_write(&file, "new", 3), 0);
  EXPECT_EQ(file.unnamed, GetParam());
  // While it is written the new file is either nameless or sits next to the old one.
  std::set<std::string> while_open{"out.dat"};
  if (!GetParam()) while_open.insert(fs::path(file.temp).filename().string());
  EXPECT_EQ(folder_names(dir), while_open);
  replace_file_abort(&file);
  EXPECT_EQ(file_content(path), "old");
  EXPECT_EQ(folder_names(dir), (std::set<std::string>{"out.dat"}));
}

// A signal that ends the process while a replacement is open removes the new file and leaves
// the old one; a handler the program had already installed still runs, and an ignored signal
// stays ignored (the replacement then goes on to its commit). SIGKILL cannot be caught: only
// an unnamed new file leaves nothing then.
TEST_P(ReplaceFileNewFile, EndingSignalLeavesNoNewFile) {
  enum Before { kDefault, kOwnHandler, kIgnored };
  struct Case {
    Before before;
    int signal_number;
  };
  std::vector<Case> cases{{kDefault, SIGTERM}, {kDefault, SIGINT},  {kOwnHandler, SIGHUP},
                          {kIgnored, SIGTERM}, {kDefault, SIGPIPE}, {kDefault, SIGUSR1},
                          {kDefault, SIGALRM}, {kDefault, SIGXCPU}, {kIgnored, SIGXFSZ}};
  if (GetParam()) cases.push_back(Case{kDefault, SIGKILL});
  for (const Case c : cases) {
    const std::string dir = new_temp_dir();
    const std::string path = dir + "/out.dat";
    write_text(path, "old");
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (c.before == kOwnHandler) std::signal(c.signal_number, [](int) { _exit(7); });
      if (c.before == kIgnored) std::signal(c.signal_number, SIG_IGN);
      ReplaceFile file;
      if (replace_file_open(&file, path.c_str()) != 0) _exit(10);
      if (replace_file_write(&file, "new", 3) != 0) _exit(11);
      raise(c.signal_number);
      _exit(replace_file_commit(&file) == 0 ? 0 : 12);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    switch (c.before) {
      case kDefault:
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == c.signal_number) << status;
        EXPECT_EQ(file_content(path), "old");
        break;
      case kOwnHandler:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 7) << status;
        EXPECT_EQ(file_content(path), "old");
        break;
      case kIgnored:
        EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
        EXPECT_EQ(file_content(path), "new");
        break;
    }
    EXPECT_EQ(folder_names(dir), (std::set<std::string>{"out.dat"})) << c.signal_number;
  }
}

// Any legal name can be replaced, however little room the folder's longest name leaves for the
// new file's, and the new file is never left beside it.
TEST_P(ReplaceFileNewFile, LongestNamesAreReplacedWhole) {
  for (const size_t length : {size_t{247}, size_t{250}, size_t{255}}) {
    const std::string dir = new_temp_dir();
    const std::string name(length, 'n');
    EXPECT_EQ(replace_with(dir + "/" + name, "first"), 0) << length;
    EXPECT_EQ(replace_with(dir + "/" + name, "second"), 0) << length;
    EXPECT_EQ(file_content(dir + "/" + name), "second");
    EXPECT_EQ(folder_names(dir), (std::set<std::string>{name}));
  }
}

// The room reported is that of the file system the new file goes to; a device has none.
TEST_P(ReplaceFileNewFile, RoomIsThatOfTheTargetsFileSystem) {
  const std::string dir = new_temp_dir();
  ReplaceFile file;
  ASSERT_EQ(replace_file_open(&file, (dir + "/out").c_str()), 0);
  uint64_t room = 0;
  ASSERT_TRUE(replace_file_room(&file, &room));
  EXPECT_GT(room, 0u);
  EXPECT_LE(room, fs::space(dir).capacity);
  replace_file_abort(&file);
  ASSERT_EQ(replace_file_open(&file, "/dev/null"), 0);
  EXPECT_FALSE(replace_file_room(&file, &room));
  replace_file_abort(&file);
}

// The names that came into `dir`'s watch (made or moved in) since the last call.
std::vector<std::string> names_come(int watch) {
  std::vector<std::string> names;
  alignas(inotify_event) char buffer[4096];
  for (ssize_t n; (n = read(watch, buffer, sizeof buffer)) > 0;) {
    for (char* at = buffer; at < buffer + n;) {
      const auto* event = reinterpret_cast<const inotify_event*>(at);
      if (event->len > 0) names.emplace_back(event->name);
      at += sizeof(inotify_event) + event->len;
    }
  }
  return names;
}

// The new content is on the disk before any name shows it: when the commit's fsync fails, the
// commit fails with its errno, no name came into the folder (an unnamed new file was never
// linked in, a named one never renamed over the target) and the old file stays. A commit that
// syncs shows its names come, so the watch sees what it should.
TEST_P(ReplaceFileNewFile, NoNameShowsTheNewFileBeforeItsContentIsSynced) {
  const std::string dir = new_temp_dir();
  const std::string path = dir + "/out.dat";
  write_text(path, "old");
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  ASSERT_GE(watch, 0);
  ReplaceFile file;
  ASSERT_EQ(replace_file_open(&file, path.c_str()), 0);
  ASSERT_EQ(replace_file_write(&file, "new", 3), 0);
  ASSERT_GE(inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_TO), 0);
  replace_file_sync_error = EIO;
  EXPECT_EQ(replace_file_commit(&file), EIO);
  EXPECT_EQ(replace_file_sync_error, 0);  // once only
  EXPECT_EQ(names_come(watch), std::vector<std::string>{});
  EXPECT_EQ(file_content(path), "old");
  EXPECT_EQ(folder_names(dir), (std::set<std::string>{"out.dat"}));

  ASSERT_EQ(replace_file_open(&file, path.c_str()), 0);
  ASSERT_EQ(replace_file_write(&file, "new", 3), 0);
  names_come(watch);  // a named new file came in at the open
  ASSERT_EQ(replace_file_commit(&file), 0);
  // An unnamed one is linked in under its temporary name, then renamed; a named one renamed.
  const std::vector<std::string> came = names_come(watch);
  ASSERT_EQ(came.size(), GetParam() ? 2u : 1u);
  EXPECT_EQ(came.back(), "out.dat");
  if (GetParam()) {
    EXPECT_EQ(came.front().substr(0, 9), ".out.dat.") << came.front();
  }
  EXPECT_EQ(file_content(path), "new");
  close(watch);
}

INSTANTIATE_TEST_SUITE_P(Ways, ReplaceFileNewFile, testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Unnamed" : "Named"; });

TEST(ReplaceFile, DeviceIsWrittenInPlace) {
  EXPECT_EQ(replace_with("/dev/null", "abc"), 0);
  EXPECT_EQ(replace_with("/dev/full", "abc"), ENOSPC);
}

TEST(ReplaceFile, FifoWithAReaderIsWrittenInPlace) {
  const std::string dir = new_temp_dir();
  const std::string path = dir + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  const int reader = open(path.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(replace_with(path, "abc"), 0);
  char got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_STREQ(got, "abc");
  close(reader);
}

// A FIFO without a reader yet is waited for when asked: the writer says so, then writes once a
// reader comes. The reader here opens only after the notice, so it is always late.
TEST(ReplaceFile, FifoWaitsForALateReader) {
  const std::string dir = new_temp_dir();
  const std::string path = dir + "/fifo";
  ASSERT_EQ(mkfifo(path.c_str(), 0600), 0);
  int notice[2];
  ASSERT_EQ(pipe(notice), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    dup2(notice[1], STDERR_FILENO);
    _exit(replace_with_options(path, "abc", ReplaceOpenOptions{false, true, "waiting\n"}) == 0 ? 0
                                                                                               : 1);
  }
  close(notice[1]);
  char said[16] = {};
  EXPECT_EQ(read(notice[0], said, sizeof said - 1), 8);
  EXPECT_STREQ(said, "waiting\n");
  const int reader = open(path.c_str(), O_RDONLY);
  ASSERT_GE(reader, 0);
  std::string got;
  char chunk[8];
  ssize_t n;
  while ((n = read(reader, chunk, sizeof chunk)) > 0)
    got.append(chunk, static_cast<size_t>(n));
  close(reader);
  close(notice[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(got, "abc");
}

// Asked to, names of the process's own descriptors, and the file open as standard output, are
// written through the descriptor: an appended file keeps its content, nothing is renamed over it,
// and the descriptor stays open. Each case runs in a child whose descriptors 1 and 3 are the file
// "log", opened for appending.
struct DescriptorCase {
  const char* name;
  const char* path;  // relative to the folder
};

void PrintTo(const DescriptorCase& c, std::ostream* out) {
  *out << c.name;
}

class ReplaceFileDescriptor : public testing::TestWithParam<DescriptorCase> {};

TEST_P(ReplaceFileDescriptor, AppendsThroughTheDescriptor) {
  const std::string dir = new_temp_dir();
  const std::string log = dir + "/log";
  write_text(log, "old\n");
  fs::create_symlink("/dev/stdout", dir + "/to-stdout");
  struct stat before;
  ASSERT_EQ(stat(log.c_str(), &before), 0);
  const std::string path =
      GetParam().path[0] == '/' ? GetParam().path : dir + "/" + GetParam().path;
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const int fd = open(log.c_str(), O_WRONLY | O_APPEND);
    dup2(fd, STDOUT_FILENO);
    dup2(fd, 3);
    if (fd != 3) close(fd);
    ReplaceFile file;
    if (replace_file_open(&file, path.c_str(), ReplaceOpenOptions{true, false, nullptr}) != 0)
      _exit(10);
    if (!file.borrowed) _exit(11);
    if (replace_file_write(&file, "new\n", 4) != 0) _exit(12);
    if (replace_file_commit(&file) != 0) _exit(13);
    _exit(write(STDOUT_FILENO, "after\n", 6) == 6 && write(3, "", 0) == 0 ? 0 : 14);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(file_content(log), "old\nnew\nafter\n");
  struct stat after;
  ASSERT_EQ(stat(log.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino);
  EXPECT_EQ(folder_names(dir), (std::set<std::string>{"log", "to-stdout"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ReplaceFileDescriptor,
                         testing::Values(DescriptorCase{"DevStdout", "/dev/stdout"},
                                         DescriptorCase{"DevFd3", "/dev/fd/3"},
                                         DescriptorCase{"ProcSelfFd1", "/proc/self/fd/1"},
                                         DescriptorCase{"LinkToDevStdout", "to-stdout"},
                                         DescriptorCase{"TheFileOpenAsStandardOutput", "log"}),
                         [](const auto& info) { return std::string(info.param.name); });

// Standard output into a pipe: /dev/stdout is the pipe, written in place.
TEST(ReplaceFile, DevStdoutIntoAPipeIsThePipe) {
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(pipe_fds[0]);
    dup2(pipe_fds[1], STDOUT_FILENO);
    close(pipe_fds[1]);
    _exit(replace_with_options("/dev/stdout", "abc", ReplaceOpenOptions{true, false, nullptr}) == 0
              ? 0
              : 1);
  }
  close(pipe_fds[1]);
  char got[8] = {};
  EXPECT_EQ(read(pipe_fds[0], got, sizeof got), 3);
  close(pipe_fds[0]);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_STREQ(got, "abc");
}

// Root replacing another user's file keeps its owner and group, and its mode.
TEST(ReplaceFile, RootKeepsTheOwnerAndGroupOfTheFileItReplaces) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  const std::string dir = new_temp_dir();
  const std::string path = dir + "/out";
  write_text(path, "old");
  ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  EXPECT_EQ(replace_with(path, "new"), 0);
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(file_content(path), "new");
}

// In a sticky folder a user may not rename over another user's file: refused at the open,
// before any work, with the old file and the folder as they were. The user is "nobody", a
// child of the root test process.
TEST(ReplaceFile, StickyFolderRefusesAtTheOpen) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as two users";
  const std::string dir = new_temp_dir();
  ASSERT_EQ(chmod(dir.c_str(), 01777), 0);
  const std::string path = dir + "/out";
  write_text(path, "old");
  ASSERT_EQ(chmod(path.c_str(), 0666), 0);
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(100);
    if (access(dir.c_str(), X_OK) != 0) _exit(101);  // a folder above is closed to nobody
    ReplaceFile file;
    _exit(replace_file_open(&file, path.c_str()));
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  if (WIFEXITED(status) && WEXITSTATUS(status) >= 100) GTEST_SKIP() << "cannot act as nobody";
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == EPERM) << status;
  EXPECT_EQ(file_content(path), "old");
  EXPECT_EQ(folder_names(dir), (std::set<std::string>{"out"}));
  chmod(dir.c_str(), 0755);
}

// Each case makes a folder holding `out` in some state that must refuse the open.
struct OpenErrorCase {
  const char* name;
  void (*prepare)(const std::string& dir);
  int error;
};

void make_folder(const std::string& dir) {
  fs::create_directory(dir + "/out");
}
void make_read_only_file(const std::string& dir) {
  write_text(dir + "/out", "old");
  chmod((dir + "/out").c_str(), 0444);
}
void make_read_only_folder(const std::string& dir) {
  write_text(dir + "/out", "old");
  chmod(dir.c_str(), 0555);
}
void make_fifo_without_reader(const std::string& dir) {
  mkfifo((dir + "/out").c_str(), 0600);
}
void make_link_loop(const std::string& dir) {
  fs::create_symlink("out2", dir + "/out");
  fs::create_symlink("out", dir + "/out2");
}

// Printed in a failure message by its name and the errno it expects.
void PrintTo(const OpenErrorCase& c, std::ostream* out) {
  *out << c.name << " (errno " << c.error << ")";
}

class ReplaceFileOpenError : public testing::TestWithParam<OpenErrorCase> {};

TEST_P(ReplaceFileOpenError, RefusesAndTouchesNothing) {
  const std::string dir = new_temp_dir();
  GetParam().prepare(dir);
  const std::set<std::string> names = folder_names(dir);
  const std::string old = regular_content(dir + "/out");
  ReplaceFile file;
  EXPECT_EQ(replace_file_open(&file, (dir + "/out").c_str()), GetParam().error);
  EXPECT_EQ(file.fd, -1);
  EXPECT_EQ(folder_names(dir), names);
  EXPECT_EQ(regular_content(dir + "/out"), old);
  chmod(dir.c_str(), 0755);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaceFileOpenError,
    testing::Values(OpenErrorCase{"Folder", make_folder, EISDIR},
                    OpenErrorCase{"ReadOnlyFile", make_read_only_file, EACCES},
                    OpenErrorCase{"ReadOnlyFolder", make_read_only_folder, EACCES},
                    OpenErrorCase{"FifoWithoutReader", make_fifo_without_reader, ENXIO},
                    OpenErrorCase{"LinkLoop", make_link_loop, ELOOP}),
    [](const auto& info) { return std::string(info.param.name); });

// A descriptor path naming a descriptor that is not open for writing is refused when
// descriptors are written through.
TEST(ReplaceFile, DescriptorNotOpenForWritingIsRefused) {
  const std::string dir = new_temp_dir();
  close(9);
  const int read_only = open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(read_only, 0);
  ReplaceFile file;
  const ReplaceOpenOptions through{true, false, nullptr};
  EXPECT_EQ(replace_file_open(&file, "/dev/fd/9", through), EBADF);
  EXPECT_EQ(replace_file_open(&file, ("/dev/fd/" + std::to_string(read_only)).c_str(), through),
            EBADF);
  EXPECT_EQ(file.fd, -1);
  close(read_only);
  EXPECT_TRUE(folder_names(dir).empty());
}

}  // namespace
