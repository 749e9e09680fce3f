// Lines of a solver's output, however the bytes arrive: split across reads, with carriage
// returns, without a final line feed, longer than the limit.
#include "harness/line_reader.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <fstream>
#include <string>
#include <vector>

#include "support/files.h"

namespace {

// The lines a reader with limit `max_line` takes from `pieces`, written one at a time into a
// pipe and each read before the next is written; "+" marks a line cut at the limit.
std::vector<std::string> lines_of(const std::vector<std::string>& pieces, size_t max_line) {
  int ends[2];
  EXPECT_EQ(pipe2(ends, O_NONBLOCK), 0);
  LineReader reader(ends[0], max_line);
  std::vector<std::string> lines;
  const auto take = [&] {
    OutputLine line;
    while (reader.take_line(&line))
      lines.push_back(line.text + (line.too_long ? "+" : ""));
  };
  for (const std::string& piece : pieces) {
    EXPECT_EQ(write(ends[1], piece.data(), piece.size()), static_cast<ssize_t>(piece.size()));
    reader.read_available();
    take();
  }
  close(ends[1]);
  EXPECT_EQ(reader.read_some(), LineReader::Read::kEnd);
  take();
  close(ends[0]);
  return lines;
}

TEST(LineReader, LinesHoweverTheBytesArrive) {
  using Lines = std::vector<std::string>;
  EXPECT_EQ(lines_of({"RR\nDD\n"}, 100), (Lines{"RR", "DD"}));
  EXPECT_EQ(lines_of({"R", "R\nD", "D\n"}, 100), (Lines{"RR", "DD"}));
  EXPECT_EQ(lines_of({"RR\r\n", "\r\n"}, 100), (Lines{"RR", ""}));
  EXPECT_EQ(lines_of({"RR\nlast"}, 100), (Lines{"RR", "last"}));
  EXPECT_EQ(lines_of({"1234567", "89\nok\n"}, 4), (Lines{"1234+", "ok"}));
  EXPECT_EQ(lines_of({"\n\n"}, 4), (Lines{"", ""}));
  EXPECT_EQ(lines_of({}, 4), (Lines{}));
}

// A flood of empty lines queues no more of them than one read holds: a solver that writes
// endless short lines must not make the reader keep millions of them. (A file never runs dry
// before its end, so without the bound one call would queue every line of it.)
TEST(LineReader, AFloodOfShortLinesQueuesOneReadsWorth) {
  const std::string path = new_temp_dir() + "/flood";
  std::ofstream(path) << std::string(size_t{1} << 20, '\n');
  const int fd = open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  LineReader reader(fd, 100);
  reader.read_available();
  size_t queued = 0;
  for (OutputLine line; reader.take_line(&line);)
    ++queued;
  EXPECT_GT(queued, 0u);
  EXPECT_LE(queued, size_t{1} << 16);
  // The rest comes with the next calls, every line of it.
  while (!reader.at_end()) {
    reader.read_available();
    for (OutputLine line; reader.take_line(&line);)
      ++queued;
  }
  EXPECT_EQ(queued, size_t{1} << 20);
  close(fd);
}

}  // namespace
