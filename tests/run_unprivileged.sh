#!/usr/bin/env bash
# Runs the built tests once more as an unprivileged user when the suite runs as root.
# Root is not stopped by permission bits, so the tests of read-only and unreadable files
# and folders skip themselves for root; here they run, and the lines of those tests are
# shown with their results.
#
#   run_unprivileged.sh BIN_DIR DATA_DIR PROGRAM...
#
# BIN_DIR holds the built executables (tests, stand-ins, icons), DATA_DIR the committed
# test files, PROGRAM the test executables to run (names in BIN_DIR). The account is
# "nobody" unless ORVELIN_UNPRIVILEGED_USER names another. Exits 77 (skipped) when not
# run as root: the ordinary run was already unprivileged.
set -uo pipefail

if [[ $# -lt 3 ]]; then
  echo "usage: $0 BIN_DIR DATA_DIR PROGRAM..." >&2
  exit 2
fi
bin="$1"
data="$2"
shift 2

if [[ "$(id -u)" != 0 ]]; then
  echo "not root: the ordinary run already obeyed permission bits"
  exit 77
fi

account="${ORVELIN_UNPRIVILEGED_USER:-nobody}"
if ! uid="$(id -u "$account" 2>/dev/null)" || [[ "$uid" == 0 ]]; then
  echo "run_unprivileged: no unprivileged account \"$account\"" >&2
  exit 1
fi
gid="$(id -g "$account")"

# The build tree may sit where the account cannot reach (under /root): the account
# runs a copy, from a folder of its own.
stage="$(mktemp -d /tmp/orvelin-unprivileged.XXXXXX)" && [[ -d "$stage" ]] || {
  echo "run_unprivileged: no folder of its own under /tmp" >&2
  exit 1
}
trap 'rm -rf "$stage"' EXIT
# (set -e does not hold in a list tested with ||: each step is chained instead.)
chmod 755 "$stage" &&
  mkdir "$stage/bin" "$stage/home" "$stage/tmp" "$stage/runtime" &&
  find "$bin" -maxdepth 1 -type f ! -name 'bench_*' ! -name 'fuzz_*' \
    -exec cp -p -t "$stage/bin/" {} + &&
  # The guide's pictures, in their folder beside it, as the tool finds them.
  { [[ ! -d "$bin/images" ]] || cp -R "$bin/images" "$stage/bin/images"; } &&
  cp -R "$data" "$stage/data" &&
  chmod -R a+rX "$stage/bin" "$stage/data" &&
  chown "$uid:$gid" "$stage/home" "$stage/tmp" "$stage/runtime" &&
  chmod 700 "$stage/home" "$stage/tmp" "$stage/runtime" || {
  echo "run_unprivileged: the copy for $account could not be made in $stage" >&2
  exit 1
}
permissionLog="$stage/tmp/permission-tests"

environment=(
  "PATH=/usr/local/bin:/usr/bin:/bin"
  "HOME=$stage/home"
  # The tests' own folders go where a root run puts them: the window tests compare the
  # paths shown in a window of fixed width, and a longer temporary path is shortened there.
  "TMPDIR=/tmp"
  "XDG_RUNTIME_DIR=$stage/runtime"
  "QT_QPA_PLATFORM=offscreen"
  "ORVELIN_TEST_BIN=$stage/bin"
  "ORVELIN_TEST_DATA=$stage/data"
  "ORVELIN_PERMISSION_TESTS_LOG=$permissionLog"
)
for passed in ASAN_OPTIONS UBSAN_OPTIONS LANG LC_ALL; do
  if [[ -n "${!passed:-}" ]]; then
    environment+=("$passed=${!passed}")
  fi
done

echo "Running as $account (uid $uid, gid $gid) from a copy in $stage"
failed=0
limit=900
for program in "$@"; do
  output="$stage/output-$program"
  # A program that hangs is stopped, and its output shown, before ctest's limit. The
  # limit is for a hang, not for speed: the unit tests under the sanitizer took more
  # than 300 s on a fresh machine building Qt for Windows beside them.
  (cd "$stage/home" &&
    timeout -k 10 "$limit" \
      setpriv --reuid="$uid" --regid="$gid" --clear-groups --inh-caps=-all \
      env -i "${environment[@]}" "$stage/bin/$program" >"$output" 2>&1)
  status=$?
  if [[ $status -ne 0 ]]; then
    if [[ $status -eq 124 || $status -eq 137 ]]; then
      echo "$program as $account: FAILED (stopped after $limit s)"
    else
      echo "$program as $account: FAILED (exit status $status)"
    fi
    cat "$output"
    failed=1
    continue
  fi
  # GoogleTest's closing lines, or QtTest's totals.
  summary="$(grep -E '^\[  (PASSED|SKIPPED|FAILED) +\]|^Totals:' "$output" | tr '\n' ' ')"
  echo "$program as $account: passed. $summary"
done

# The tests that rely on permission bits name themselves when they run; each must be
# there with its result, and there must be some.
if [[ ! -s "$permissionLog" ]]; then
  echo "run_unprivileged: no test relying on permission bits ran" >&2
  failed=1
else
  echo "Tests relying on permission bits, as $account:"
  while IFS= read -r test; do
    if line="$(grep -hF "[       OK ] $test (" "$stage"/output-*)"; then
      echo "  $line"
    else
      echo "  $test: no passing result" >&2
      failed=1
    fi
  done <"$permissionLog"
fi
exit "$failed"
