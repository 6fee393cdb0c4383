#!/usr/bin/env python3
"""Fails when a user-visible text has no English translation.

Usage: translationscheck.py SOURCE_DIR

Runs lupdate over SOURCE_DIR/src into a copy of translations/veltrin_en.ts, as
the refresh of the file does, and names every text of the copy that is new,
unfinished or left empty. The refresh itself, from the repository:

  lupdate -no-obsolete -locations none -source-language ru_RU \\
          -target-language en_US src -ts translations/veltrin_en.ts
"""
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path


def main():
    source = Path(sys.argv[1]).resolve()
    lupdate = shutil.which("lupdate") or "/usr/lib/qt5/bin/lupdate"
    with tempfile.TemporaryDirectory() as work:
        copy = Path(work) / "veltrin_en.ts"
        shutil.copy(source / "translations/veltrin_en.ts", copy)
        subprocess.run([lupdate, "-no-obsolete", "-locations", "none", "-source-language",
                        "ru_RU", "-target-language", "en_US", str(source / "src"), "-ts",
                        str(copy)], check=True, capture_output=True, cwd=source)
        untranslated = []
        for context in ET.parse(copy).getroot().findall("context"):
            name = context.findtext("name")
            for message in context.findall("message"):
                translation = message.find("translation")
                if translation.get("type") in ("unfinished", "vanished", "obsolete") or \
                        not (translation.text or "").strip():
                    untranslated.append(f"{name}: {message.findtext('source')}")
    for text in untranslated:
        print("not translated:", text)
    print(f"{len(untranslated)} texts without English")
    return 1 if untranslated else 0


if __name__ == "__main__":
    sys.exit(main())
