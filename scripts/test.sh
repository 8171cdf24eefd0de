#!/usr/bin/env bash
# Sets up a Debian machine and runs every test: a normal build, an AddressSanitizer and
# UndefinedBehaviorSanitizer build, and a ThreadSanitizer build of the threading tests.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"
bash scripts/deps.sh test

jobs=$(nproc)
status=0

echo "== normal build"
bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release
(cd build/release && ctest --output-on-failure -j"$jobs") || status=1

echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDREMOLIN_SANITIZE=ON
(cd build/asan &&
 ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
 UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
 ctest --output-on-failure -j"$jobs" -LE no-sanitizer) || status=1

echo "== ThreadSanitizer build (threading tests)"
bash scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDREMOLIN_TSAN=ON
(cd build/tsan &&
 TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
 ctest --output-on-failure -j"$jobs" -L threads) || status=1

exit $status
