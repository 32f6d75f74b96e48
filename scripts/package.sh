#!/usr/bin/env bash
# Builds the application's Debian package from a Release build of its own
# (build-package/, apart from the tests' build/ and the demo's build-demo/)
# and, with --install, installs it with apt-get, which brings what it
# depends on. Only the application is built, not the tests.
#   scripts/package.sh [--install]
# A second run rebuilds only what changed.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build="${SOFTDESK_PACKAGE_BUILD_DIR:-$root/build-package}"
install=0
case "${1:-}" in
  "") ;;
  --install) install=1 ;;
  *)
    echo "usage: scripts/package.sh [--install]" >&2
    exit 2
    ;;
esac

"$root/scripts/install-deps.sh"
if [ ! -f "$build/build.ninja" ]; then
  # -O2, as Debian builds its own packages (CMake's Release default is -O3).
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_CXX_FLAGS_RELEASE="-O2 -DNDEBUG"
fi
cmake --build "$build" -j "$(nproc)" --target vexmoor-softdesk softdesk_icons
# cpack packages what `cmake --install` installs from the build folder.
out=$(cd "$build" && cpack -G DEB)
echo "$out"
deb=$(sed -n 's/^CPack: - package: \(.*\) generated\.$/\1/p' <<<"$out")
if [ -z "$deb" ] || [ ! -f "$deb" ]; then
  echo "package: cpack named no package" >&2
  exit 1
fi
if [ "$install" = 1 ]; then
  sudo=""
  [ "$(id -u)" -eq 0 ] || sudo="sudo"
  $sudo apt-get install -y "$deb"
else
  echo "package: $deb"
  echo "install it with: sudo apt install $deb"
fi
