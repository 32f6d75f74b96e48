#!/usr/bin/env bash
# Checks that every tracked C++ file under src/, tests/, tools/, benchmarks/
# and fuzz/ is formatted as .clang-format says. Changes nothing: lists the
# files clang-format would change and exits non-zero if there is one. Run
# over the whole tree it also runs scripts/check-awaits.py (no co_await of a
# temporary under src/).
#   scripts/check-format.sh            every file
#   scripts/check-format.sh FILE...    only these (paths from the repository root)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

# Version 14 only: another version formats some constructs differently.
clang_format=${CLANG_FORMAT:-}
if [ -z "$clang_format" ]; then
  for candidate in clang-format-14 clang-format; do
    if command -v "$candidate" >/dev/null && "$candidate" --version | grep -q 'version 14\.'; then
      clang_format=$candidate
      break
    fi
  done
fi
if [ -z "$clang_format" ]; then
  echo "check-format: clang-format 14 not found (scripts/install-deps.sh installs it)" >&2
  exit 2
fi

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <(git ls-files -- 'src/*.h' 'src/*.cpp' 'tests/*.h' 'tests/*.cpp' \
    'tools/*.h' 'tools/*.cpp' 'benchmarks/*.h' 'benchmarks/*.cpp' 'fuzz/*.h' 'fuzz/*.cpp')
fi

# Forty files a clang-format run (starting it costs more than checking a
# file), several runs at once. A run that finds something is repeated a
# file at a time, so each file it would change is named, whatever it printed.
jobs=${CHECK_FORMAT_JOBS:-$(nproc)}
mapfile -t unformatted < <(printf '%s\0' "${files[@]}" | xargs -0 -n 40 -P "$jobs" sh -c '
  "$0" --dry-run --Werror --style=file "$@" >/dev/null 2>&1 && exit 0
  for file; do
    "$0" --dry-run --Werror --style=file "$file" >/dev/null 2>&1 || echo "$file"
  done' "$clang_format" | sort)

# No co_await of a temporary under src/ (g++ 12 may destroy it twice).
awaits_ok=1
if [ $# -eq 0 ]; then
  python3 scripts/check-awaits.py || awaits_ok=0
fi

if [ ${#unformatted[@]} -gt 0 ]; then
  echo "check-format: ${#unformatted[@]} of ${#files[@]} files are not formatted:" >&2
  printf '  %s\n' "${unformatted[@]}" >&2
  echo "check-format: see the changes with: $clang_format --style=file FILE | diff FILE -" >&2
  exit 1
fi
[ "$awaits_ok" = 1 ] || exit 1
echo "check-format: all ${#files[@]} files formatted"
