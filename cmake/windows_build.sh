#!/usr/bin/env bash
# Cross-builds fdfcut.exe on Debian, runs the tests under Wine and makes the
# ZIP to ship, all in build-win/ (Wine's prefix too: build-win/wine-prefix).
# Says what is missing and stops, rather than fail in silence; changes
# nothing in the caller's shell.
#   bash cmake/windows_build.sh
set -euo pipefail
cd "$(dirname "$0")/.."

missing() {
  echo "windows_build.sh: $1 is missing: apt-get install $2" >&2
  exit 1
}
command -v cmake >/dev/null || missing "CMake" cmake
command -v x86_64-w64-mingw32-g++-posix >/dev/null ||
  missing "MinGW-w64 (x86_64-w64-mingw32-g++-posix)" g++-mingw-w64-x86-64-posix
[ -f /usr/src/googletest/CMakeLists.txt ] ||
  missing "GoogleTest's sources (/usr/src/googletest)" libgtest-dev
# Debian 12 puts wine64 and its server in /usr/lib/wine, off the PATH (the
# wine and wineserver on the PATH are wrappers that pick among them); newer
# Wine has one wine command.
wine=""
for candidate in /usr/lib/wine/wine64 wine64 wine; do
  if command -v "$candidate" >/dev/null && "$candidate" --version >/dev/null 2>&1; then
    wine=$(command -v "$candidate")
    break
  fi
done
[ -n "$wine" ] || missing "Wine" wine64
# Beside wine64 on Debian 12, in the multiarch folder on newer releases,
# or on the PATH.
wineserver=""
for candidate in "$(dirname "$wine")/wineserver" /usr/lib/wine/wineserver \
  /usr/lib/x86_64-linux-gnu/wine/wineserver /usr/lib/wine/wineserver64 wineserver; do
  if command -v "$candidate" >/dev/null; then
    wineserver=$(command -v "$candidate")
    break
  fi
done
[ -n "$wineserver" ] || missing "Wine's server (wineserver)" wine64

build=build-win
mkdir -p "$build"
WINEPREFIX=$PWD/$build/wine-prefix
WINEDEBUG=-all
export WINEPREFIX WINEDEBUG
# Waits until it has gone, so that a server started next is not turned away.
stop_server() {
  "$wineserver" -k </dev/null >/dev/null 2>&1 || true
  "$wineserver" -w </dev/null >/dev/null 2>&1 || true
}
trap stop_server EXIT
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "== making Wine's prefix in $WINEPREFIX"
  mkdir -p "$WINEPREFIX"
  "$wineserver" -p </dev/null >/dev/null 2>&1
  if ! "$wine" wineboot --init </dev/null >"$build/wineboot.log" 2>&1; then
    echo "windows_build.sh: Wine could not make its prefix; see $build/wineboot.log" >&2
    exit 1
  fi
  # After the prefix's first boot the server starts afresh, or the first
  # key typed in a console may stall.
  stop_server
fi
# A server started here, with no terminal and no test's limits, and Wine's
# own services started with it: a server or a service that a test (or the
# discovery of the tests) started would inherit its pipes, and be waited on.
"$wineserver" -p </dev/null >/dev/null 2>&1
"$wine" wineboot </dev/null >/dev/null 2>&1

cmake -S . -B "$build" -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-w64-x86_64.cmake -DFDFCUT_WINE="$wine" \
  -DBUILD_TESTING=ON
cmake --build "$build" -j
ctest --test-dir "$build" --output-on-failure --timeout 300
(cd "$build" && cpack -G ZIP)
