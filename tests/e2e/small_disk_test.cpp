// Runs on a file system that is truly full: a small tmpfs mounted in a private mount namespace
// (unshare -rm), so no privilege is needed where user namespaces are allowed. Where they are not
// (some containers), the tests are skipped.
#include <gtest/gtest.h>

#include <string>

#include "support/program_run.h"

namespace {

// Runs `script` with sh inside a new user and mount namespace in which `mount_point` is a tmpfs
// of `kib` KiB, the working directory. The script sees the programs as $PUZZLES. It reports by
// writing into $OUT, a folder outside the tmpfs (which vanishes with the namespace). Returns
// false when the namespace or the mount cannot be had.
bool run_on_small_disk(const std::string& out, int kib, const std::string& script) {
  const std::string mount_point = new_temp_dir();
  const std::string wrapped = "mount -t tmpfs -o size=" + std::to_string(kib) + "k tmpfs \"$1\" " +
                              "|| exit 99; cd \"$1\" || exit 99; " + script;
  const ProgramRun run =
      run_program("/usr/bin/unshare", {"-rm", "/bin/sh", "-c", wrapped, "sh", mount_point}, "",
                  RunOptions{out, 0});
  return run.status != 99 && run.status != 127 && run.err.find("unshare:") == std::string::npos;
}

#define PUZZLES_ENV(out) \
  std::string("PUZZLES=") + PUZZLES_BIN + " OUT=" + (out) + "; export PUZZLES OUT; "

// The old Puzzles.dat survives a filing that fills the file system, and no new file is left.
TEST(SmallDisk, FullFileSystemKeepsTheOldFileAndLeavesNothingElse) {
  const std::string out = new_temp_dir();
  const std::string script =
      PUZZLES_ENV(out) +
      "printf '13\\n' | \"$PUZZLES\" > /dev/null || exit 98; "
      "cksum < Puzzles.dat > \"$OUT/before\"; "
      "printf '15\\nk' | \"$PUZZLES\" > \"$OUT/screen\"; echo $? > \"$OUT/status\"; "
      "cksum < Puzzles.dat > \"$OUT/after\"; ls -A > \"$OUT/names\"";
  if (!run_on_small_disk(out, 256, script)) GTEST_SKIP() << "no private tmpfs here";
  EXPECT_EQ(file_content(out + "/status"), "1\n");
  EXPECT_NE(file_content(out + "/screen").find(" ** file write error ** "), std::string::npos);
  ASSERT_NE(file_content(out + "/before"), "");
  EXPECT_EQ(file_content(out + "/after"), file_content(out + "/before"));
  EXPECT_EQ(file_content(out + "/names"), "Puzzles.dat\n");
}

// An exact layer larger than the room on the output's file system is refused before anything
// is written, with both figures and status 6.
TEST(SmallDisk, ExactLayerWithoutRoomIsRefusedUpFront) {
  const std::string out = new_temp_dir();
  const std::string script = PUZZLES_ENV(out) +
                             "echo old > Puzzles.dat; "
                             "\"$PUZZLES\" --exact 11 2> \"$OUT/err\"; echo $? > \"$OUT/status\"; "
                             "cat Puzzles.dat > \"$OUT/after\"; ls -A > \"$OUT/names\"";
  if (!run_on_small_disk(out, 64, script)) GTEST_SKIP() << "no private tmpfs here";
  EXPECT_EQ(file_content(out + "/status"), "6\n");
  const std::string err = file_content(out + "/err");
  EXPECT_NE(err.find("126016 bytes"), std::string::npos) << err;  // 3938 records of 32 bytes
  EXPECT_NE(err.find("has only"), std::string::npos) << err;
  EXPECT_EQ(file_content(out + "/after"), "old\n");
  EXPECT_EQ(file_content(out + "/names"), "Puzzles.dat\n");
}

// A dangling link into a file system without room for the layer: the room checked up front is
// that of the link's target, not of the link's own folder, so the run is refused with status 6
// and nothing is made at the target.
TEST(SmallDisk, DanglingLinkToAFullFileSystemIsRefusedUpFront) {
  const std::string out = new_temp_dir();
  const std::string script = PUZZLES_ENV(out) +
                             "ln -s \"$PWD/new.dat\" \"$OUT/link\"; "
                             "\"$PUZZLES\" --exact 11 -o \"$OUT/link\" 2> \"$OUT/err\"; "
                             "echo $? > \"$OUT/status\"; ls -A > \"$OUT/names\"";
  if (!run_on_small_disk(out, 64, script)) GTEST_SKIP() << "no private tmpfs here";
  EXPECT_EQ(file_content(out + "/status"), "6\n") << file_content(out + "/err");
  EXPECT_NE(file_content(out + "/err").find("has only"), std::string::npos);
  EXPECT_EQ(file_content(out + "/names"), "");
}

// On a read-only file system the reason given is that one, not a permission: for the output of
// an exact run and for pattern tables that cannot be kept (they still serve the run).
TEST(SmallDisk, ReadOnlyFileSystemIsTheReasonGiven) {
  const std::string out = new_temp_dir();
  const std::string script =
      PUZZLES_ENV(out) + std::string("VASK=") + VASK_BIN +
      "; mkdir tables && echo old > Puzzles.dat && mount -o remount,ro \"$PWD\" || exit 99; "
      "\"$PUZZLES\" --exact 5 -q 2> \"$OUT/exact\"; echo $? >> \"$OUT/exact\"; "
      "\"$VASK\" --optimal --tables 5-5-5 --table-dir tables -- 123456789ABCDE-F "
      "> \"$OUT/solved\" 2> \"$OUT/tables\"; echo $? >> \"$OUT/tables\"";
  if (!run_on_small_disk(out, 64, script)) GTEST_SKIP() << "no private tmpfs here";
  const std::string exact = file_content(out + "/exact");
  EXPECT_EQ(exact, "puzzles: cannot open Puzzles.dat: Read-only file system\n1\n");
  // One line for the folder, none for each file, and no promise that later runs load them.
  const std::string tables = file_content(out + "/tables");
  EXPECT_NE(tables.find("vask: cannot keep pattern tables in tables: Read-only file system; they "
                        "are built for this run only\n"),
            std::string::npos)
      << tables;
  EXPECT_EQ(tables.find("cannot keep pattern table "), std::string::npos) << tables;
  EXPECT_EQ(tables.find("later runs"), std::string::npos) << tables;
  EXPECT_EQ(tables.find("Permission denied"), std::string::npos) << tables;
  EXPECT_EQ(tables.substr(tables.size() - 2), "0\n") << tables;
  EXPECT_EQ(file_content(out + "/solved"), "123456789ABCDE-F: 1 move R\n");
}

}  // namespace
