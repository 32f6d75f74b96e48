#!/usr/bin/env python3
"""Checks that every target includes only the project headers it may use.

A target may include its own headers and those of the targets it links,
directly or through other targets. Any other project header is a layer
crossing: a lower layer reaching up, or a library using one it never linked.
A header belongs to the target whose directory holds it. An executable that
compiles some files of a library in (a test of a few repositories, say) may
include that library's headers too; a library may not: it links instead.
The targets, their sources and their links come from the build system
(cmake/LayerCheck.cmake writes them), so a new target needs no change here.

On success it touches the stamp; it always writes a depfile listing the
files it read, so the build re-runs it only when one of them changes.
"""

import argparse
import os
import re
import sys

INCLUDE = re.compile(r'^[ \t]*#[ \t]*include[ \t]*(["<])([^">]+)[">]')
SOURCE_SUFFIXES = ('.h', '.hh', '.hpp', '.hxx', '.inl', '.ipp', '.c', '.cc', '.cpp', '.cxx')


def read_targets(path):
    """Parses the tab-separated description: one 'target' line, then its fields."""
    targets = {}
    current = None
    with open(path, encoding='utf-8') as f:
        for line in f:
            key, _, value = line.rstrip('\n').partition('\t')
            if key == 'target':
                current = targets.setdefault(value, {'type': '', 'dir': '', 'sources': [], 'links': []})
            elif current is not None and key in ('type', 'dir'):
                current[key] = value
            elif current is not None and key in ('sources', 'links'):
                current[key] = [item for item in value.split(';') if item]
    return targets


def is_under(path, directory):
    return path == directory or path.startswith(directory + os.sep)


def own_sources(target, source_dir, binary_dir):
    """The target's C++ files in the source tree (generated files are skipped)."""
    files = []
    for item in target['sources']:
        if '$<' in item or not item.endswith(SOURCE_SUFFIXES):
            continue
        path = os.path.normpath(os.path.join(target['dir'], item))
        if is_under(path, source_dir) and not is_under(path, binary_dir):
            files.append(path)
    return files


def home_targets(path, names, targets):
    """The targets a file listed by `names` belongs to: the one whose directory
    holds it (the deepest), or every one of them when none does."""
    holders = [n for n in names if is_under(path, os.path.normpath(targets[n]['dir']))]
    if not holders:
        return set(names)
    deepest = max(len(os.path.normpath(targets[n]['dir'])) for n in holders)
    return {n for n in holders if len(os.path.normpath(targets[n]['dir'])) == deepest}


def link_closure(name, targets, cache):
    """Every project target `name` links, directly or through another one."""
    if name in cache:
        return cache[name]
    cache[name] = set()  # a link cycle ends here instead of recursing forever
    closure = set()
    for link in targets[name]['links']:
        if link in targets and link != name:
            closure.add(link)
            closure |= link_closure(link, targets, cache)
    cache[name] = closure
    return closure


def includes_of(path):
    """(line number, delimiter, included path) of every #include in the file."""
    found = []
    with open(path, encoding='utf-8', errors='replace') as f:
        for number, line in enumerate(f, 1):
            match = INCLUDE.match(line)
            if match:
                found.append((number, match.group(1), match.group(2)))
    return found


def resolve(includer, delimiter, included, root):
    """The project header an include names, as the compiler finds it, or None."""
    candidates = []
    if delimiter == '"':
        candidates.append(os.path.join(os.path.dirname(includer), included))
    candidates.append(os.path.join(root, included))
    for candidate in candidates:
        if os.path.isfile(candidate):
            path = os.path.normpath(candidate)
            return path if is_under(path, root) else None
    return None


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument('--targets', required=True, help='the description written by CMake')
    parser.add_argument('--root', required=True, help='the directory of the project headers')
    parser.add_argument('--source-dir', required=True)
    parser.add_argument('--binary-dir', required=True)
    parser.add_argument('--stamp', required=True)
    parser.add_argument('--depfile')
    args = parser.parse_args()

    root = os.path.normpath(os.path.abspath(args.root))
    source_dir = os.path.normpath(os.path.abspath(args.source_dir))
    binary_dir = os.path.normpath(os.path.abspath(args.binary_dir))
    targets = read_targets(args.targets)

    sources = {name: own_sources(t, source_dir, binary_dir) for name, t in targets.items()}
    listed_by = {}
    for name, files in sources.items():
        for path in files:
            if is_under(path, root):
                listed_by.setdefault(path, set()).add(name)
    owners = {path: home_targets(path, names, targets) for path, names in listed_by.items()}

    closures = {}
    parsed = {}
    problems = []
    for name in sorted(targets):
        allowed = link_closure(name, targets, closures) | {name}
        if targets[name]['type'] == 'EXECUTABLE':
            for path in sources[name]:
                allowed |= owners.get(path, set())
        for path in sorted(set(sources[name])):
            if path not in parsed:
                parsed[path] = includes_of(path)
            for number, delimiter, included in parsed[path]:
                header = resolve(path, delimiter, included, root)
                if header is None:
                    continue
                owner = owners.get(header, set())
                if owner & allowed:
                    continue
                where = os.path.relpath(path, source_dir)
                if owner:
                    problems.append(
                        f'{where}:{number}: error: {name} includes "{included}" of '
                        f'{", ".join(sorted(owner))}, a target {name} does not link')
                else:
                    problems.append(
                        f'{where}:{number}: error: {name} includes "{included}", '
                        f'a header of no target')

    if args.depfile:
        def escape(p):
            return p.replace('\\', '\\\\').replace(' ', '\\ ').replace('$', '$$')
        with open(args.depfile, 'w', encoding='utf-8') as f:
            f.write(escape(os.path.abspath(args.stamp)) + ':')
            for path in sorted(parsed):
                f.write(' \\\n  ' + escape(path))
            f.write('\n')

    if problems:
        if os.path.exists(args.stamp):
            os.remove(args.stamp)
        for problem in problems:
            print(problem, file=sys.stderr)
        print(f'layer check: {len(problems)} include(s) of headers the including target does not link; '
              'link the owning target if the layers allow it, or move the code', file=sys.stderr)
        return 1

    with open(args.stamp, 'w', encoding='utf-8') as f:
        f.write(f'{len(parsed)} files, {len(targets)} targets\n')
    return 0


if __name__ == '__main__':
    sys.exit(main())
