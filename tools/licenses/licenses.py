#!/usr/bin/env python3
"""Writes the licence list of the build: one entry per Debian source package
that owns a file the application links, with the package's copyright file
(and the common licences it points to) as the licence text.

Input: a text file of the linked files, one a line (libraries, plugin files,
or a package's CMake folder for a header-only library). Needs dpkg, nothing
from the network; one dpkg -S and one dpkg-query call in all.
"""

import argparse
import json
import os
import re
import subprocess
import sys

COMMON = "/usr/share/common-licenses"


def owners(paths):
    """file -> binary package, for the files dpkg knows."""
    if not paths:
        return {}
    try:
        run = subprocess.run(["dpkg", "-S", *paths], capture_output=True, text=True, check=False)
    except OSError as error:
        print(f"licenses.py: dpkg cannot be run ({error}); the list stays empty", file=sys.stderr)
        return {}
    found = {}
    for line in run.stdout.splitlines():
        # "libfoo1:amd64: /usr/lib/.../libfoo.so.1" (a diversion line has no ": /")
        if ": /" not in line:
            continue
        pkgs, path = line.split(": /", 1)
        path = "/" + path
        found[path] = pkgs.split(",")[0].strip().split(":")[0]
    return found


def describe(packages):
    fmt = "${Package}\t${source:Package}\t${source:Version}\t${Homepage}\t${binary:Summary}\n"
    if not packages:
        return {}
    run = subprocess.run(["dpkg-query", "-W", "-f", fmt, *packages], capture_output=True, text=True, check=False)
    info = {}
    for line in run.stdout.splitlines():
        parts = line.split("\t")
        if len(parts) == 5:
            info[parts[0]] = parts[1:]
    return info


def licence_text(package):
    copyright_file = f"/usr/share/doc/{package}/copyright"
    try:
        with open(copyright_file, encoding="utf-8", errors="replace") as f:
            text = f.read()
    except OSError:
        return ""
    # The full text of each common licence the file only names.
    named = []
    for match in re.finditer(re.escape(COMMON) + r"/([A-Za-z0-9.+-]+)", text):
        name = match.group(1).rstrip(".")
        if name not in named and os.path.isfile(os.path.join(COMMON, name)):
            named.append(name)
    for name in named:
        with open(os.path.join(COMMON, name), encoding="utf-8", errors="replace") as f:
            text += f"\n\n----- {COMMON}/{name} -----\n\n" + f.read()
    return text


def header_field(text, name):
    """A field of a machine-readable copyright file's first paragraph."""
    head = text.split("\n\n", 1)[0]
    match = re.search(r"^" + name + r":[ \t]*(.+)$", head, re.MULTILINE)
    return match.group(1).strip() if match else ""


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--files", required=True)
    parser.add_argument("--out", required=True)
    args = parser.parse_args()

    with open(args.files, encoding="utf-8") as f:
        wanted = [line.strip() for line in f if line.strip()]
    # The owner of a development symlink is the -dev package; its target
    # belongs to the runtime package that is shipped.
    paths = []
    for path in wanted:
        if os.path.exists(path):
            real = os.path.realpath(path)
            if real not in paths:
                paths.append(real)
        else:
            print(f"licenses.py: {path} does not exist; left out", file=sys.stderr)
    by_file = owners(paths)
    for path in paths:
        if path not in by_file:
            print(f"licenses.py: no package owns {path}; left out", file=sys.stderr)

    binaries = []
    for path in paths:
        pkg = by_file.get(path)
        if pkg and pkg not in binaries:
            binaries.append(pkg)
    info = describe(binaries)

    sources = {}
    for pkg in binaries:
        if pkg not in info:
            continue
        source, version, homepage, summary = info[pkg]
        entry = sources.get(source)
        if entry is None:
            entry = {"name": source, "description": summary, "homepage": homepage, "repository": "",
                     "authors": [], "version": version, "license": "", "isMarkdown": False,
                     "isSdk": False, "dependencies": [], "binaries": []}
            sources[source] = entry
        entry["binaries"].append(pkg)
        if not entry["license"]:
            entry["license"] = licence_text(pkg)
            entry["repository"] = header_field(entry["license"], "Source")
            contact = header_field(entry["license"], "Upstream-Contact")
            entry["authors"] = [contact] if contact else []

    packages = [e for e in sources.values() if e["license"].strip()]
    for e in sources.values():
        if not e["license"].strip():
            print(f"licenses.py: {e['name']} has no copyright file; left out", file=sys.stderr)
    for e in packages:
        if len(e["binaries"]) > 1:
            e["description"] += " (" + ", ".join(e["binaries"]) + ")"
        del e["binaries"]
    packages.sort(key=lambda e: e["name"].lower())

    text = json.dumps(packages, ensure_ascii=False, indent=0)
    try:
        with open(args.out, encoding="utf-8") as f:
            if f.read() == text:
                os.utime(args.out)  # newer than its input, so the step does not run again
                return 0
    except OSError:
        pass
    with open(args.out, "w", encoding="utf-8") as f:
        f.write(text)
    return 0


if __name__ == "__main__":
    sys.exit(main())
