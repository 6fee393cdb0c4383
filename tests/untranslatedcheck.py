#!/usr/bin/env python3
"""Fails when a Russian text in the sources bypasses Qt's translation.

Usage: untranslatedcheck.py SRC_DIR

Every string literal with a Cyrillic letter (adjacent literals joined, as the
compiler joins them) must be the source text of tr(), QCoreApplication::
translate("context", ...) or QT_TRANSLATE_NOOP("context", ...): otherwise the
English interface would show it in Russian. Comments do not count.
"""
import re
import sys
from pathlib import Path

CYRILLIC = re.compile("[\u0400-\u04FF]")
# What may stand right before the text's first literal.
TRANSLATING = re.compile(
    r'(?:\btr|\btranslate\s*\(\s*"[^"]*"\s*,|\bQT_TRANSLATE_NOOP\s*\(\s*"[^"]*"\s*,'
    r'|\bQT_TR_NOOP|\bQT_TRANSLATE_NOOP3\s*\(\s*"[^"]*"\s*,)\s*\(?\s*$')


def literals(text):
    """(start, end, value) of each string literal outside comments and chars."""
    i, n = 0, len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            i = text.find("\n", i)
            i = n if i < 0 else i
        elif text.startswith("/*", i):
            i = text.find("*/", i + 2)
            i = n if i < 0 else i + 2
        elif c == "'":
            j = i + 1
            while j < n and text[j] != "'":
                j += 2 if text[j] == "\\" else 1
            i = j + 1
        elif c == '"':
            j = i + 1
            while j < n and text[j] != '"':
                j += 2 if text[j] == "\\" else 1
            yield i, j + 1, text[i + 1:j]
            i = j + 1
        else:
            i += 1


def groups(text):
    """Adjacent literals joined: (start of the first, joined value)."""
    current = None
    for start, end, value in literals(text):
        if current and not text[current[1]:start].strip():
            current = (current[0], end, current[2] + value)
            continue
        if current:
            yield current[0], current[2]
        current = (start, end, value)
    if current:
        yield current[0], current[2]


def main():
    source = Path(sys.argv[1])
    found = []
    for path in sorted(source.rglob("*")):
        if path.suffix not in (".cpp", ".h"):
            continue
        text = path.read_text(encoding="utf-8")
        for start, value in groups(text):
            if not CYRILLIC.search(value):
                continue
            before = text[max(0, start - 200):start]
            # QStringLiteral( or a macro's own parenthesis may stand between.
            if TRANSLATING.search(before):
                continue
            line = text.count("\n", 0, start) + 1
            found.append(f"{path.relative_to(source)}:{line}: \"{value[:70]}\"")
    for entry in found:
        print("not through translation:", entry)
    print(f"{len(found)} Russian texts outside tr()/translate()/QT_TRANSLATE_NOOP()")
    return 1 if found else 0


if __name__ == "__main__":
    sys.exit(main())
