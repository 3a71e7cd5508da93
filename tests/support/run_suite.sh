#!/bin/sh
# Runs one suite of a test program as one CTest entry: run_suite.sh <program> --gtest_filter=<suite>.*
# The program's own output shows each test and, on failure, gtest's list of the failed ones. A suite with
# a skipped test and no failed one ends with 77, which CTest shows as skipped; the tests skipped are named
# here, since CTest then shows no output.
report=$(mktemp "${TMPDIR:-/tmp}/quillon-suite.XXXXXX") || exit 1
trap 'rm -f "$report"' EXIT
"$@" --gtest_output="xml:$report"
status=$?
if [ "$status" -eq 0 ] && grep -q 'result="skipped"' "$report"; then
    echo "skipped in this suite (the others passed):"
    grep 'result="skipped"' "$report" | sed -n 's/.*name="\([^"]*\)".*classname="\([^"]*\)".*/  \2.\1/p'
    exit 77
fi
exit "$status"
