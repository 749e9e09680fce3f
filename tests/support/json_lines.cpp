#include "support/json_lines.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include "support/program_run.h"

namespace {

constexpr char kPython[] = "/usr/bin/python3";

}  // namespace

bool python_available() {
  return access(kPython, X_OK) == 0;
}

std::string read_json_lines(const std::string& json_lines, const std::string& keys,
                            const std::string& shown) {
  const std::string script =
      "import json, sys\n"
      "keys = sys.argv[1].split(',')\n"
      "shown = sys.argv[2].split(',') if sys.argv[2] else keys\n"
      "for line in sys.stdin:\n"
      "    item = json.loads(line)\n"
      "    assert list(item) == keys, line\n"
      "    print(' '.join(str(item[k]) for k in shown))\n";
  const ProgramRun run =
      run_program(kPython, {"-c", script, keys, shown}, json_lines, RunOptions{});
  EXPECT_EQ(run.status, 0) << run.err << json_lines;
  return run.out;
}

std::string svg_points(const std::string& svg) {
  const std::string script =
      "import sys, xml.etree.ElementTree as ET\n"
      "ns = '{http://www.w3.org/2000/svg}'\n"
      "root = ET.fromstring(sys.stdin.buffer.read())\n"
      "assert root.tag == ns + 'svg', root.tag\n"
      "for c in root.iter(ns + 'circle'):\n"
      "    if c.get('class') == 'point':\n"
      "        title = c.find(ns + 'title')\n"
      "        print(c.get('data-verdict'), title.text if title is not None else '')\n"
      "for p in root.iter(ns + 'polyline'):\n"
      "    if p.get('class') == 'median':\n"
      "        print('median', len(p.get('points').split()))\n";
  const ProgramRun run = run_program(kPython, {"-c", script}, svg, RunOptions{});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}
