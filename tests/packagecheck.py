#!/usr/bin/env python3
"""Builds the Debian package with CPack and checks what it holds.

Usage: packagecheck.py SOURCE_DIR WORK_DIR

Configures a release build of SOURCE_DIR in WORK_DIR/build (tests off), runs
"cpack -G DEB", then checks the package as dpkg and a desktop see it: the
files (dpkg-deb -c), the control data (dpkg-deb -I/-f), the desktop entry
(desktop-file-validate), the MIME type, the maintainer scripts run twice and
purged in a private unixODBC configuration, and the installed editor opening
a diagram given on its command line and saving it unchanged, headless.
"""
import os
import shutil
import subprocess
import sys
import tempfile
import xml.etree.ElementTree as ET
from pathlib import Path

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL:", what)
    return condition


def run(*command, env=None, cwd=None):
    result = subprocess.run(command, env=env, cwd=cwd, capture_output=True, text=True)
    if result.returncode != 0:
        raise SystemExit(f"{' '.join(map(str, command))} failed:\n{result.stdout}{result.stderr}")
    return result.stdout


def build_package(source, work):
    build = work / "build"
    launcher = ["-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"] if shutil.which("ccache") else []
    run("cmake", "-S", source, "-B", build, "-G", "Ninja", "-DCMAKE_BUILD_TYPE=Release",
        "-DVELTRIN_TESTS=OFF", *launcher)
    run("cmake", "--build", build, "-j", str(max(2, (os.cpu_count() or 4) // 4)))
    for old in build.glob("*.deb"):
        old.unlink()
    run("cpack", "-G", "DEB", cwd=build)
    packages = list(build.glob("veltrin_*.deb"))
    if len(packages) != 1:
        raise SystemExit(f"expected one package, found {packages}")
    return packages[0]


def check_contents(package):
    listing = run("dpkg-deb", "-c", package)
    paths = {line.split()[-1] for line in listing.splitlines()}
    for path in ["./usr/bin/veltrin",
                 "./usr/share/applications/veltrin.desktop",
                 "./usr/share/mime/packages/veltrin.xml",
                 "./usr/share/icons/hicolor/scalable/apps/veltrin.svg",
                 "./usr/share/icons/hicolor/scalable/mimetypes/application-x-veltrin-ermdb.svg",
                 "./usr/share/veltrin/suzh.ico", "./usr/share/veltrin/atr.ico",
                 "./usr/share/veltrin/register-odbc-driver.sh",
                 "./usr/share/veltrin/translations/veltrin_en.qm"]:
        check(path in paths, f"package holds {path}")
    executable = [line for line in listing.splitlines() if line.endswith("./usr/bin/veltrin")]
    check(executable and executable[0].startswith("-rwxr-xr-x root/root"),
          "the editor is an executable of root")


def check_control(package):
    info = run("dpkg-deb", "-I", package)
    for script in ("postinst", "postrm"):
        check(f" {script} " in info, f"control archive holds {script}")
    field = lambda name: run("dpkg-deb", "-f", package, name).strip()
    check(field("Package") == "veltrin", "package name")
    check(field("Maintainer") != "", "maintainer named")
    check(field("Architecture") == run("dpkg", "--print-architecture").strip(), "architecture")
    depends = [d.strip().split()[0] for d in field("Depends").replace("|", ",").split(",")]
    for needed in ("libqt5sql5-odbc", "tdsodbc", "unixodbc", "odbcinst", "libqt5widgets5",
                   "libqt5sql5", "libc6"):
        check(needed in depends, f"depends on {needed}")


def check_desktop_files(root):
    desktop = root / "usr/share/applications/veltrin.desktop"
    result = subprocess.run(["desktop-file-validate", desktop], capture_output=True, text=True)
    check(result.returncode == 0 and not result.stdout.strip(),
          f"desktop-file-validate: {result.stdout}{result.stderr}")
    entries = dict(line.split("=", 1) for line in desktop.read_text().splitlines() if "=" in line)
    check(entries.get("Exec", "").split()[0] == "veltrin", "desktop entry runs veltrin")
    check("%f" in entries.get("Exec", "") or "%F" in entries.get("Exec", ""),
          "desktop entry passes the file")
    check(set(entries.get("Categories", "").split(";")) >= {"Development", "Database"},
          "categories Development;Database")
    check("application/x-veltrin-ermdb" in entries.get("MimeType", "").split(";"),
          "desktop entry opens application/x-veltrin-ermdb")
    check(entries.get("Icon") == "veltrin", "desktop entry icon")

    namespace = {"m": "http://www.freedesktop.org/standards/shared-mime-info"}
    mime = ET.parse(root / "usr/share/mime/packages/veltrin.xml").getroot()
    types = mime.findall("m:mime-type", namespace)
    check(len(types) == 1 and types[0].get("type") == "application/x-veltrin-ermdb", "MIME type")
    if types:
        globs = [g.get("pattern") for g in types[0].findall("m:glob", namespace)]
        check(globs == ["*.ermdb"], "MIME glob *.ermdb")
        icons = [i.get("name") for i in types[0].findall("m:icon", namespace)]
        check(icons == ["application-x-veltrin-ermdb"], "MIME icon named")
        check((root / "usr/share/icons/hicolor/scalable/mimetypes" /
               (icons[0] + ".svg") if icons else root).is_file(), "MIME icon installed")
    for svg in root.glob("usr/share/icons/hicolor/scalable/*/*.svg"):
        check(ET.parse(svg).getroot().tag.endswith("svg"), f"{svg.name} is SVG")


def registered(odbc_dir):
    ini = Path(odbc_dir) / "odbcinst.ini"
    text = ini.read_text() if ini.exists() else ""
    return text.count("[SQL Server]")


def check_maintainer_scripts(package, root, work):
    control = work / "control"
    shutil.rmtree(control, ignore_errors=True)
    run("dpkg-deb", "-e", package, control)
    for scenario in ("fresh", "administrator's own"):
        sandbox = Path(tempfile.mkdtemp(dir=work))
        ini = sandbox / "odbcinst.ini"
        own = "[SQL Server]\nDescription = the administrator's\nDriver = /opt/own/libsqlsrv.so\n"
        ini.write_text(own if scenario != "fresh" else "")
        env = dict(os.environ, ODBCSYSINI=str(sandbox), VELTRIN_STATE_DIR=str(sandbox / "state"),
                   VELTRIN_SHARE_DIR=str(root / "usr/share/veltrin"))
        for _ in range(2):
            run(control / "postinst", "configure", "", env=env)
        check(registered(sandbox) == 1, f"{scenario}: one driver \"SQL Server\" after two runs")
        if scenario == "fresh":
            query = run("odbcinst", "-q", "-d", "-n", "SQL Server", env=env)
            check("libtdsodbc.so" in query, "registered driver is FreeTDS's")
        else:
            check(ini.read_text() == own, "the administrator's registration left as it was")
        run(control / "postrm", "remove", env=env)
        check(registered(sandbox) == 1, f"{scenario}: removing keeps the registration")
        run(control / "postrm", "purge", env=env)
        expected = 0 if scenario == "fresh" else 1
        check(registered(sandbox) == expected, f"{scenario}: purging undoes only its own")
        check(not (sandbox / "state").exists(), f"{scenario}: purging leaves no state")


def check_headless_round_trip(root, source, work):
    diagram = Path(source) / "tests/fixtures/northwind.ermdb"
    saved = work / "saved.ermdb"
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    env.pop("ASAN_OPTIONS", None)
    run(root / "usr/bin/veltrin", "--save-as", saved, diagram, env=env, cwd=work)
    check(saved.read_bytes() == diagram.read_bytes(), "opened and saved unchanged")


def main():
    source, work = Path(sys.argv[1]).resolve(), Path(sys.argv[2]).resolve()
    work.mkdir(parents=True, exist_ok=True)
    package = build_package(source, work)
    root = work / "root"
    shutil.rmtree(root, ignore_errors=True)
    run("dpkg-deb", "-x", package, root)
    check_contents(package)
    check_control(package)
    check_desktop_files(root)
    check_maintainer_scripts(package, root, work)
    check_headless_round_trip(root, source, work)
    if FAILURES:
        print(f"{len(FAILURES)} checks failed")
        return 1
    print(f"package {package.name} checked")
    return 0


if __name__ == "__main__":
    sys.exit(main())
