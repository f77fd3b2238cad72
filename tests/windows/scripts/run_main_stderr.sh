#!/bin/sh
# tools/run-main as a user runs it, with a keyword file that is not there: its
# status is the keyword file's, and the reason is on standard error the moment
# the script returns (a filter left running would write it later, or never).
set -u
src=$1
build=$2
err=$(mktemp)
MIREL_MAIN_BUILD=$build "$src/tools/run-main" --keywords /nonexistent/keywords.json >/dev/null 2>"$err"
status=$?
reason=$(cat "$err")
rm -f "$err"
if [ "$status" -ne 15 ]; then
  echo "run-main exited with $status, not 15 (the keyword file cannot be read)"
  exit 1
fi
case "$reason" in
  *"mirelprobe: /nonexistent/keywords.json: cannot open"*) ;;
  *) echo "standard error held no reason when run-main returned: '$reason'"; exit 1 ;;
esac
