// puzzles without a terminal: depth and key piped in, Puzzles.dat compared byte for byte.
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "support/program_run.h"

namespace {

// Runs the program with depth and key piped in as standard input, each run in a new temporary
// folder, and judges it by exit status, output and the Puzzles.dat it leaves. The small depths are
// compared with literal records, larger ones by record count and size, and the option forms with
// the file a typed run makes. No run shares a folder with another, so a file found there can't be
// left over from an earlier run or case.
ProgramRun generate(const std::string& dir, const std::string& input) {
  return run_program(PUZZLES_BIN, {}, input, RunOptions{dir, 0});
}

TEST(GenerationRun, DepthOneFileIsExact) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = generate(dir, "1\nk");
  EXPECT_EQ(run.status, 0) << run.out;
  const std::string file = file_content(dir + "/Puzzles.dat");
  // Two records of 31 bytes. The line break leads each record, so the file starts with one and
  // doesn't end with one.
  EXPECT_EQ(file.size(), 62u);
  EXPECT_EQ(file, "\r\nvask 123456789AB-DEFC Level_1\r\nvask 123456789ABCDE-F Level_1");
}

TEST(GenerationRun, DepthTwoRecordsInTakingOrderNewestFirst) {
  const std::string dir = new_temp_dir();
  // The key here is a newline instead of k, and it ends the run just as well.
  ASSERT_EQ(generate(dir, "2\n\n").status, 0);
  EXPECT_EQ(
      batch_records(file_content(dir + "/Puzzles.dat")),
      (std::vector<std::string>{"vask 1234567-9AB8DEFC Level_2", "vask 123456789A-BDEFC Level_2",
                                "vask 123456789A-CDEBF Level_2", "vask 123456789ABCD-EF Level_2"}));
}

TEST(GenerationRun, RecordCountsForDepthsZeroToNine) {
  // Indexed by depth, so a longer loop needs more entries here; from depth 10 the tag's second
  // digit would also make the sizes 31 and 29 below one larger.
  const size_t counts[] = {1, 2, 4, 10, 24, 54, 107, 211, 440, 866};
  for (int depth = 0; depth <= 9; ++depth) {
    const std::string dir = new_temp_dir();
    ASSERT_EQ(generate(dir, std::to_string(depth) + "\nk").status, 0) << depth;
    const std::string file = file_content(dir + "/Puzzles.dat");
    const std::vector<std::string> records = batch_records(file);
    EXPECT_EQ(records.size(), counts[depth]) << depth;
    // Every record is a line break, "vask", the board and the tag: 31 bytes at one digit.
    EXPECT_EQ(file.size(), 31 * counts[depth]) << depth;
    const std::string tag = " Level_" + std::to_string(depth);
    for (const std::string& r : records) {
      ASSERT_EQ(r.size(), 29u) << r;
      // The tag starts at 21, after "vask " (5 characters) and the board (16); with its 8
      // characters that gives the 29 above.
      EXPECT_EQ(r.substr(21), tag) << r;
    }
  }
}

// How a typed line becomes a depth, seen through the file it produces.
TEST(GenerationRun, DepthLines) {
  struct Case {
    const char* name;
    std::string input;
    // The count pins the depth where the tag can't: "Level_2" is also found in "Level_29", but
    // only depth 2 gives 4 records among the depths counted above. In the 16-character case,
    // fifteen zeros and the 2 are kept; one more character would make it 29.
    size_t records;
    const char* tag;
  };
  const Case cases[] = {
      {"no digits", "abc\nk", 1, "Level_0"},
      {"empty input", "", 1, "Level_0"},
      {"blanks, tab and sign", " \t+3x\nk", 10, "Level_3"},
      // Only 16 characters are kept and the rest of the line is read and dropped.
      {"long line", "2" + std::string(5000, 'x') + "\nk", 4, "Level_2"},
      {"digits past the 16th are dropped", "0000000000000002999\nk", 4, "Level_2"},
      {"sign without digits", "-x\nk", 1, "Level_0"},
  };
  for (const Case& c : cases) {
    const std::string dir = new_temp_dir();
    const ProgramRun run = generate(dir, c.input);
    const std::vector<std::string> records = batch_records(file_content(dir + "/Puzzles.dat"));
    EXPECT_EQ(run.status, 0) << c.name;
    // Also catches an empty file, for which the loop below would check nothing.
    EXPECT_EQ(records.size(), c.records) << c.name;
    for (const std::string& r : records)
      EXPECT_NE(r.find(c.tag), std::string::npos) << c.name;
  }
}

TEST(GenerationRun, ExistingLongerFileIsReplaced) {
  const std::string dir = new_temp_dir();
  {
    std::FILE* f = std::fopen((dir + "/Puzzles.dat").c_str(), "wb");
    // Far longer than the 31 bytes of the new record, so writing over the old bytes without
    // cutting the file would leave a tail of x.
    const std::string old(10000, 'x');
    std::fwrite(old.data(), 1, old.size(), f);
    std::fclose(f);
  }
  ASSERT_EQ(generate(dir, "0\nk").status, 0);
  EXPECT_EQ(file_content(dir + "/Puzzles.dat"), "\r\nvask 123456789ABCDEF- Level_0");
}

TEST(GenerationRun, RedirectedOutputIsPlainTextInOrder) {
  const std::string dir = new_temp_dir();
  const ProgramRun run = generate(dir, "1\nk");
  EXPECT_EQ(run.out.find('\x1b'), std::string::npos);
  EXPECT_EQ(run.out.rfind("-Source- - - - -", 0), 0u);
  const std::string tail = "\n\n enter depth..<1-13> \n..busy..Filing Puzzles.dat ..key?";
  // The subtraction below is unsigned: with a shorter output it would wrap and substr would throw.
  ASSERT_GE(run.out.size(), tail.size());
  EXPECT_EQ(run.out.substr(run.out.size() - tail.size()), tail);
  EXPECT_EQ(run.err, "");
}

// --depth N runs the pass of the prompt without the screen: the same Puzzles.dat byte for byte,
// nothing on standard output, and one line on stderr.
TEST(GenerationRun, DepthOptionFilesWhatThePromptFiles) {
  // Depth 0 files a single board, which covers the singular wording; 13 is the top of the prompt's
  // range.
  for (const int depth : {0, 1, 4, 9, 13}) {
    const std::string typed_dir = new_temp_dir();
    const std::string option_dir = new_temp_dir();
    ASSERT_EQ(generate(typed_dir, std::to_string(depth) + "\nk").status, 0) << depth;
    const ProgramRun run =
        run_program(PUZZLES_BIN, {"--depth", std::to_string(depth)}, "", RunOptions{option_dir, 0});
    EXPECT_EQ(run.status, 0) << depth;
    EXPECT_EQ(run.out, "") << depth;
    const std::string file = file_content(option_dir + "/Puzzles.dat");
    EXPECT_EQ(file, file_content(typed_dir + "/Puzzles.dat")) << depth;
    const std::string boards = std::to_string(batch_records(file).size());
    const std::string line = "puzzles: " + boards + (boards == "1" ? " board" : " boards") +
                             " at depth " + std::to_string(depth) + " filed in Puzzles.dat (";
    // Only the start is compared, up to the open bracket, as the rest of the line is not fixed
    // here.
    EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
    // The first newline is the last character, so there is exactly one line. Empty text would pass
    // this, both sides being npos, and is caught by the check above.
    EXPECT_EQ(run.err.find('\n'), run.err.size() - 1) << run.err;
  }
  const std::string dir = new_temp_dir();
  const ProgramRun quiet = run_program(PUZZLES_BIN, {"--depth", "2", "-q"}, "", RunOptions{dir, 0});
  EXPECT_EQ(quiet.status, 0);
  EXPECT_EQ(quiet.err, "");
  EXPECT_EQ(batch_records(file_content(dir + "/Puzzles.dat")).size(), 4u);
}

// `puzzles --` is the interactive run, as `puzzles` is.
TEST(GenerationRun, DoubleDashAloneIsTheInteractiveRun) {
  const std::string plain_dir = new_temp_dir();
  const std::string dash_dir = new_temp_dir();
  const ProgramRun plain = generate(plain_dir, "3\nk");
  const ProgramRun dash = run_program(PUZZLES_BIN, {"--"}, "3\nk", RunOptions{dash_dir, 0});
  EXPECT_EQ(dash.status, 0);
  EXPECT_EQ(dash.err, "");
  // The screens agree but for the clock, which shows the whole seconds each run took.
  const std::regex clock("Clock: [0-9]+\\.000000");
  EXPECT_EQ(std::regex_replace(dash.out, clock, "Clock"),
            std::regex_replace(plain.out, clock, "Clock"));
  EXPECT_EQ(file_content(dash_dir + "/Puzzles.dat"), file_content(plain_dir + "/Puzzles.dat"));
}

}  // namespace
