#!/usr/bin/env python3
"""Finds loops between the source files' subjects: a subject is a header and its .cpp
(engine/store.h with engine/store.cpp), and a subject uses another when either of its files
includes the other's header. Prints every loop and exits 1 when there is one, else exits 0.

The one loop the design keeps, the store ending a run through the console's memory stop, runs
through a declaration (engine/out_of_memory.h) rather than an include, so it is not seen here.

Usage: scripts/include-loops.py [ROOT]   (ROOT defaults to the checkout)
"""
import os
import re
import sys

FOLDERS = ["progress", "budget", "engine", "judge", "batch", "console", "tables", "optimal", "bounds", "sampler", "layers", "small", "cli", "harness", "puzzles", "vask"]
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.MULTILINE)


def subjects(root):
    uses = {}
    for folder in FOLDERS:
        path = os.path.join(root, folder)
        if not os.path.isdir(path):
            continue
        for name in sorted(os.listdir(path)):
            stem, ext = os.path.splitext(name)
            if ext not in (".h", ".cpp"):
                continue
            subject = f"{folder}/{stem}"
            with open(os.path.join(path, name), encoding="utf-8") as f:
                for header in INCLUDE.findall(f.read()):
                    used = os.path.splitext(header)[0]
                    if used != subject:
                        uses.setdefault(subject, set()).add(used)
            uses.setdefault(subject, set())
    return uses


def loops(uses):
    """Every strongly connected set of more than one subject (Tarjan's algorithm)."""
    index, low, on_stack, stack, found = {}, {}, set(), [], []

    def visit(v):
        index[v] = low[v] = len(index)
        stack.append(v)
        on_stack.add(v)
        for w in sorted(uses.get(v, ())):
            if w not in uses:
                continue
            if w not in index:
                visit(w)
                low[v] = min(low[v], low[w])
            elif w in on_stack:
                low[v] = min(low[v], index[w])
        if low[v] == index[v]:
            group = []
            while True:
                w = stack.pop()
                on_stack.discard(w)
                group.append(w)
                if w == v:
                    break
            if len(group) > 1:
                found.append(sorted(group))

    for v in sorted(uses):
        if v not in index:
            visit(v)
    return found


def main():
    root = sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), "..")
    found = loops(subjects(root))
    for group in found:
        print("include loop: " + " <-> ".join(group), file=sys.stderr)
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
