#!/usr/bin/env bash
# Sets up a Debian machine and runs the tests of one or more builds, warnings as errors:
#   test.sh           all three: release, asan, tsan
#   test.sh release   a normal build, every test
#   test.sh asan      an AddressSanitizer and UndefinedBehaviorSanitizer build, every test
#                     that can run under the sanitizers
#   test.sh tsan      a ThreadSanitizer build, the threading tests
# The packages are installed only when one is missing, so that a set-up machine re-runs
# the tests offline. Every run first checks the layout of the C++ sources (.clang-format).
# The last line is the total over the builds run.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
cd "$root"

builds=("$@")
[ ${#builds[@]} -gt 0 ] || builds=(release asan tsan)
for b in "${builds[@]}"; do
  case $b in
    release|asan|tsan) ;;
    *) echo "usage: $0 [release|asan|tsan]..." >&2; exit 2 ;;
  esac
done

bash scripts/deps.sh test

jobs=$(nproc)
status=0
passed=0
failed=0
summary=$(mktemp)
trap 'rm -f "$summary"' EXIT

# Runs ctest in a build folder, showing its output and adding its counts to the totals.
run_ctest() {
  local dir=$1; shift
  local rc=0
  (cd "$dir" && ctest --output-on-failure -j"$jobs" "$@") | tee "$summary" || rc=1
  local line
  line=$(grep -E "[0-9]+ tests failed out of [0-9]+" "$summary" | tail -n 1 || true)
  if [ -n "$line" ]; then
    local f t
    f=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\1/' <<<"$line")
    t=$(sed -E 's/.* ([0-9]+) tests failed out of ([0-9]+).*/\2/' <<<"$line")
    passed=$((passed + t - f))
    failed=$((failed + f))
  else
    rc=1
  fi
  [ $rc -eq 0 ] || status=1
}

# The C++ sources keep the layout of .clang-format: lists the files that do not.
check_format() {
  echo "== format"
  local unformatted
  unformatted=$(git ls-files -z '*.cpp' '*.h' | xargs -0 -r clang-format --dry-run 2>&1 |
                grep -oE '^[^:]+:[0-9]+:[0-9]+: (warning|error)' | cut -d: -f1 | sort -u || true)
  if [ -n "$unformatted" ]; then
    echo "not formatted as .clang-format says (run clang-format -i on them):"
    echo "$unformatted"
    status=1
  else
    echo "every C++ source is formatted"
  fi
}

# One build and its tests, by name.
run_build() {
  case $1 in
    release)
      echo "== normal build"
      bash scripts/build.sh build/release -DCMAKE_BUILD_TYPE=Release -DDREMOLIN_WERROR=ON
      run_ctest build/release
      ;;
    asan)
      echo "== AddressSanitizer + UndefinedBehaviorSanitizer build"
      bash scripts/build.sh build/asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDREMOLIN_SANITIZE=ON -DDREMOLIN_WERROR=ON
      ASAN_OPTIONS=halt_on_error=1:detect_leaks=1:abort_on_error=0 \
      UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
        run_ctest build/asan -LE no-sanitizer
      ;;
    tsan)
      echo "== ThreadSanitizer build (threading tests)"
      bash scripts/build.sh build/tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DDREMOLIN_TSAN=ON -DDREMOLIN_WERROR=ON
      TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
        run_ctest build/tsan -L threads
      ;;
  esac
}

check_format
for b in "${builds[@]}"; do
  run_build "$b"
done

echo "total: $passed passed, $failed failed"
exit $status
