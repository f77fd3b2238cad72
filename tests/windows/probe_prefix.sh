#!/usr/bin/env bash
# Runs a Windows program in a fresh Wine prefix of its own, optionally with the
# Windows version set (HKCU\Software\Wine, value Version) and under Xvfb, so
# the shared test prefix is neither changed nor sharing its desktop process
# (made without a display by whichever test starts it) with this one.
# usage: probe_prefix.sh [--xvfb] PREFIX VERSION|default PROGRAM [ARGS...]
set -uo pipefail
run_opts=()
if [ "${1:-}" = --xvfb ]; then run_opts+=(--xvfb); shift; fi
prefix=$1 version=$2
shift 2
tools=$(dirname "${MIREL_WINE_RUN:?}")
"$tools/wine-prefix" "$prefix" >/dev/null || { echo "cannot make the prefix $prefix"; exit 1; }
export WINEPREFIX=$prefix WINEDEBUG=${WINEDEBUG:--all}
rc=0
if [ "$version" != default ]; then
  (
    unset DISPLAY
    wine reg add 'HKCU\Software\Wine' /v Version /t REG_SZ /d "$version" /f >/dev/null 2>&1
    wineserver -w
    wine reg query 'HKCU\Software\Wine' /v Version 2>/dev/null | grep -q "$version"
    rc=$?
    wineserver -w
    exit $rc
  ) || { echo "the Version value $version did not take"; rc=1; }
fi
if [ $rc = 0 ]; then
  "$MIREL_WINE_RUN" --timeout 150 "${run_opts[@]}" -- "$@"
  rc=$?
fi
wineserver -k >/dev/null 2>&1
wineserver -w
rm -rf "$prefix"
exit $rc
