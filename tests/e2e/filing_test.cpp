// How puzzles files Puzzles.dat: replaced whole or not at all. Every way the file can fail to be
// opened or written ends in its message and status 1 with the old file exactly as it was and
// nothing else left in the folder; a standard input that can't be read leaves the file alone.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "support/program_run.h"

namespace {

namespace fs = std::filesystem;

// The previous Puzzles.dat of every case: records of another depth, which no run here makes.
const std::string kOldFile = "\r\nvask 123456789ABCDE-F Level_1\r\nvask 123456789AB-DEFC Level_1";

void write_file(const std::string& path, const std::string& text) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr) << path;
  std::fwrite(text.data(), 1, text.size(), f);
  std::fclose(f);
}

// The names in a folder, and what each regular file holds (links and folders marked).
std::set<std::string> folder_state(const std::string& dir) {
  std::set<std::string> state;
  for (const fs::directory_entry& entry : fs::directory_iterator(dir)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_symlink()) {
      state.insert(name + " -> " + fs::read_symlink(entry.path()).string());
    } else if (entry.is_directory()) {
      state.insert(name + "/");
    } else if (entry.is_regular_file()) {
      state.insert(name + " = " + file_content(entry.path().string()));
    } else {
      state.insert(name + " (special)");
    }
  }
  return state;
}

struct FailureCase {
  const char* name;
  void (*prepare)(const std::string& dir);
  uint64_t file_size_limit;  // RLIMIT_FSIZE of the run, 0 for none
  const char* message;       // the end of the screen text
  const char* reason;        // what stderr says, after "puzzles: cannot "
};

void PrintTo(const FailureCase& c, std::ostream* os) {
  *os << c.name;
}

constexpr char kOpenError[] = "\n..busy.. ** file open error **  ..key?";
constexpr char kWriteError[] = "\n..busy..Filing Puzzles.dat ** file write error **  ..key?";

class FilingFailure : public testing::TestWithParam<FailureCase> {};

TEST_P(FilingFailure, ReportsAndLeavesTheFolderAsItWas) {
  const FailureCase& c = GetParam();
  const std::string dir = new_temp_dir();
  c.prepare(dir);
  const std::set<std::string> before = folder_state(dir);
  // Depth 13 makes 179 360 bytes: the write fails part-way under a limit of 100 000.
  const ProgramRun run = run_program(
      PUZZLES_BIN, {}, "13\nk", RunOptions{.dir = dir, .file_size_limit_bytes = c.file_size_limit});
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(run.status, 1) << run.out;
  const std::string message = c.message;
  ASSERT_GE(run.out.size(), message.size());
  EXPECT_EQ(run.out.substr(run.out.size() - message.size()), message);
  EXPECT_EQ(run.err, std::string("puzzles: cannot ") + c.reason + "\n");
  EXPECT_EQ(folder_state(dir), before);
}

// --depth files the same way, without the screen: the reason on stderr alone.
TEST_P(FilingFailure, WithoutTheScreenTheReasonAlone) {
  const FailureCase& c = GetParam();
  const std::string dir = new_temp_dir();
  c.prepare(dir);
  const std::set<std::string> before = folder_state(dir);
  const ProgramRun run =
      run_program(PUZZLES_BIN, {"--depth", "13"}, "",
                  RunOptions{.dir = dir, .file_size_limit_bytes = c.file_size_limit});
  chmod(dir.c_str(), 0755);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, std::string("puzzles: cannot ") + c.reason + "\n");
  EXPECT_EQ(folder_state(dir), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FilingFailure,
    testing::Values(FailureCase{"WriteFailsPartWayUnderAFileSizeLimit",
                                [](const std::string& dir) {
                                  write_file(dir + "/Puzzles.dat", kOldFile);
                                },
                                100000, kWriteError, "write Puzzles.dat: File too large"},
                    FailureCase{"LinkToAFullDevice",
                                [](const std::string& dir) {
                                  ASSERT_EQ(symlink("/dev/full", (dir + "/Puzzles.dat").c_str()),
                                            0);
                                },
                                0, kWriteError, "write Puzzles.dat: No space left on device"},
                    FailureCase{"FolderOfThatName",
                                [](const std::string& dir) {
                                  ASSERT_EQ(mkdir((dir + "/Puzzles.dat").c_str(), 0755), 0);
                                },
                                0, kOpenError, "open Puzzles.dat: Is a directory"},
                    FailureCase{"ReadOnlyFile",
                                [](const std::string& dir) {
                                  write_file(dir + "/Puzzles.dat", kOldFile);
                                  chmod((dir + "/Puzzles.dat").c_str(), 0444);
                                },
                                0, kOpenError, "open Puzzles.dat: Permission denied"},
                    FailureCase{"ReadOnlyFolder",
                                [](const std::string& dir) {
                                  write_file(dir + "/Puzzles.dat", kOldFile);
                                  chmod(dir.c_str(), 0555);
                                },
                                0, kOpenError, "open Puzzles.dat: Permission denied"},
                    // A FIFO that nobody reads would block the open for ever.
                    FailureCase{"FifoWithoutAReader",
                                [](const std::string& dir) {
                                  ASSERT_EQ(mkfifo((dir + "/Puzzles.dat").c_str(), 0644), 0);
                                },
                                0, kOpenError, "open Puzzles.dat: No such device or address"}),
    [](const testing::TestParamInfo<FailureCase>& info) { return std::string(info.param.name); });

// The records of a depth, as one run alone in its folder files them.
std::string file_of_depth(const std::string& depth) {
  const std::string dir = new_temp_dir();
  EXPECT_EQ(run_program(PUZZLES_BIN, {}, depth + "\nk", RunOptions{dir, 0}).status, 0);
  return file_content(dir + "/Puzzles.dat");
}

// The replaced file is the link's target, and the link stays.
TEST(Filing, LinkIsKeptAndItsTargetReplaced) {
  const std::string dir = new_temp_dir();
  write_file(dir + "/target.dat", kOldFile);
  ASSERT_EQ(symlink("target.dat", (dir + "/Puzzles.dat").c_str()), 0);
  ASSERT_EQ(run_program(PUZZLES_BIN, {}, "2\nk", RunOptions{dir, 0}).status, 0);
  EXPECT_TRUE(fs::is_symlink(dir + "/Puzzles.dat"));
  EXPECT_EQ(file_content(dir + "/target.dat"), file_of_depth("2"));
  EXPECT_EQ(folder_state(dir).size(), 2u);
}

// A standard input that fails to read (a folder) is no depth: a message, status 1, and
// Puzzles.dat as it was. End of input, in contrast, is depth 0.
TEST(Filing, UnreadableInputLeavesTheFileAlone) {
  const std::string dir = new_temp_dir();
  write_file(dir + "/Puzzles.dat", kOldFile);
  const ProgramRun run =
      run_program(PUZZLES_BIN, {}, "", RunOptions{.dir = dir, .input_path = dir});
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.err.find("standard input"), std::string::npos) << run.err;
  EXPECT_EQ(run.out.substr(run.out.size() - 21), " enter depth..<1-13> ");
  EXPECT_EQ(folder_state(dir), (std::set<std::string>{"Puzzles.dat = " + kOldFile}));
}

}  // namespace
