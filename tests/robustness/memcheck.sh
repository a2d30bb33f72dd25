#!/bin/sh
# Runs the test suite of the build in $1 with rgs and the unit tests under valgrind's
# memcheck: the rgs binary is put behind a wrapper that starts it under valgrind, so every
# test that runs rgs runs it there. Every memcheck error is a failure (it also fails the
# test that saw it, through exit status 99) and is listed from the logs at the end.
#
# Tests that measure wall-clock time (tone timing, DELAY, terminal response within a
# deadline, output speed) cannot keep their deadlines at valgrind's speed: they run too and
# their runs are checked for memory errors, but their own verdicts are only shown.
set -e
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
jobs=${2:-4}
timed='^(sound\.wav|golden\.sound|golden_reopen\.sound|terminal\..*|script_edits\.edit_while_running)$'
logs="$build/valgrind"
rm -rf "$logs"
mkdir -p "$logs"
real="$build/rgs.memcheck-real"
cp "$build/rgs" "$real"
cat > "$build/rgs" <<WRAP
#!/bin/sh
exec valgrind -q --tool=memcheck --error-exitcode=99 --leak-check=full \\
  --errors-for-leak-kinds=definite --show-leak-kinds=definite \\
  --suppressions="$here/valgrind.supp" --log-file="$logs/rgs.%p.log" "$real" "\$@"
WRAP
chmod +x "$build/rgs"
status=0
# valgrind carries the 80-bit extended format in 64-bit doubles, so a few unit tests of
# extended-precision results fail under it for that reason alone: here only memory errors
# (valgrind's own exit status 99) count; those tests pass in the ordinary runs.
unit=0
valgrind -q --error-exitcode=99 --leak-check=full --errors-for-leak-kinds=definite \
  --suppressions="$here/valgrind.supp" --log-file="$logs/unit.log" \
  "$build/tests/rgs_unit" --gtest_brief=1 >/dev/null || unit=$?
[ $unit -eq 99 ] && status=1
# The unit tests ran above (their CTest names begin with a capital); the rest run rgs.
export RGS_UNDER_VALGRIND=1  # the robustness drivers then judge no time or resident size
(cd "$build" && ctest --output-on-failure -j "$jobs" --timeout 900 -E "^[A-Z]|$timed") || status=1
echo "memcheck: tests with wall-clock deadlines (verdicts for information only):"
(cd "$build" && ctest -j "$jobs" --timeout 900 -R "$timed" | grep -E 'Test +#') || true
cp "$real" "$build/rgs"
rm -f "$real"
if grep -l 'ERROR SUMMARY: [1-9]\|definitely lost\|Invalid \|uninitialised\|Mismatched' "$logs"/*.log 2>/dev/null; then
  echo "memcheck: errors in the logs above"
  status=1
fi
[ $status -eq 0 ] && echo "memcheck: no errors"
exit $status
