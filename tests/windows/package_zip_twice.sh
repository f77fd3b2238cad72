#!/usr/bin/env bash
# One build packaged twice, in different seconds (a ZIP entry's time has a
# resolution of two): the package and the test kit come out as the same bytes.
# Each archive's entries are in byte order of their names and carry one time.
# usage: package_zip_twice.sh BUILD WORK CPACK PYTHON
set -uo pipefail
build=$1 work=$2 cpack=$3 python=$4
rm -rf "$work" && mkdir -p "$work"
fail=0
pack() {  # pack N: the package and the test kit into WORK/N
  (cd "$build" && env -u MIREL_SIGN_CERT -u MIREL_SIGN_KEY -u MIREL_SIGN_PKCS12 \
    "$cpack" -G ZIP -B "$work/$1" >"$work/$1.log" 2>&1 &&
    "$cpack" --config CPackTestKitConfig.cmake -B "$work/$1" >>"$work/$1.log" 2>&1) ||
    { cat "$work/$1.log"; echo "FAILED: cpack"; exit 1; }
}
pack first
sleep 3
pack second
for zip in "$work"/first/*.zip; do
  name=$(basename "$zip")
  cmp -s "$zip" "$work/second/$name" || { echo "FAILED: $name differs between two packagings"; fail=1; }
  "$python" - "$zip" <<'PY' || fail=1
import sys, zipfile
infos = zipfile.ZipFile(sys.argv[1]).infolist()
names = [i.filename.encode() for i in infos]
times = {i.date_time for i in infos}
if names != sorted(names) or len(times) != 1:
    print('FAILED: %s: entries unsorted or of %d times' % (sys.argv[1], len(times)))
    sys.exit(1)
PY
done
[ "$(ls "$work"/first/*.zip | wc -l)" = 2 ] || { echo "FAILED: want the package and the test kit"; fail=1; }
[ $fail = 0 ] && echo "two packagings, the same bytes"
exit $fail
