#include "support/svg_points.h"

#include <gtest/gtest.h>

#include "support/program_run.h"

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
  const ProgramRun run = run_program("/usr/bin/python3", {"-c", script}, svg, RunOptions{});
  EXPECT_EQ(run.status, 0) << run.err;
  return run.out;
}
