#!/usr/bin/env python3
"""Fails when the source folders include each other in a circle.

Usage: includecycles.py SRC_DIR [--graph]

Each folder below SRC_DIR (app, model, dialogs, ...) is a node; a file's
#include "folder/header.h" of another folder is an edge. The window's slot
files (*slots.cpp) define members of MainWindow in the folder of their
subject, so their use of the window and its scene is the one way back up.
Any other include whose folder leads back to the includer's own folder is
named, and the exit status is 1.
"""
import re
import sys
from pathlib import Path

WINDOW_HEADERS = {"app/mainwindow.h", "app/myscene.h"}
INCLUDE = re.compile(r'^\s*#\s*include\s+"(\w+)/([\w.]+)"', re.M)


def folder_includes(src):
    """(includer's folder, included folder, "file -> header") for each include between folders."""
    for path in sorted(src.glob("*/*")):
        if path.suffix not in (".h", ".cpp"):
            continue
        own = path.parent.name
        for folder, name in INCLUDE.findall(path.read_text(encoding="utf-8")):
            header = f"{folder}/{name}"
            if folder == own:
                continue
            if path.name.endswith("slots.cpp") and header in WINDOW_HEADERS:
                continue
            yield own, folder, f"{own}/{path.name} -> {header}"


def reaches(graph, start, goal):
    seen, todo = set(), [start]
    while todo:
        folder = todo.pop()
        if folder == goal:
            return True
        if folder not in seen:
            seen.add(folder)
            todo.extend(graph.get(folder, ()))
    return False


def main():
    src = Path(sys.argv[1])
    includes = list(folder_includes(src))
    graph = {}
    for own, folder, _ in includes:
        graph.setdefault(own, set()).add(folder)
    if "--graph" in sys.argv:
        for own in sorted(graph):
            print(f"{own} -> {', '.join(sorted(graph[own]))}")
    circular = [line for own, folder, line in includes if reaches(graph, folder, own)]
    for line in circular:
        print(f"include in a folder circle: {line}")
    return 1 if circular else 0


if __name__ == "__main__":
    sys.exit(main())
