#!/usr/bin/env bash
# tools/make-package refuses a command line it cannot follow before it builds
# anything: status 2 and a line that says why, and no build folder made. No
# option takes a passphrase itself.
# usage: make_package_usage.sh MAKE_PACKAGE WORK
set -uo pipefail
make_package=$1 work=$2
rm -rf "$work" && mkdir -p "$work"
touch "$work/cert.pem" "$work/key.pem" "$work/id.p12" "$work/pass"
# A command line taken by mistake reaches this cmake, which makes the build folder
# and stops, rather than a real build.
mkdir -p "$work/stub"
printf '#!/bin/sh\nmkdir -p "$MIREL_PACKAGE_BUILD"\nexit 1\n' >"$work/stub/cmake"
chmod +x "$work/stub/cmake"
fail=0
c=$work/cert.pem k=$work/key.pem p=$work/id.p12 f=$work/pass

# name|the line's words|arguments (split on spaces)
cases="one file for --sign|--sign wants CERT and KEY|--sign $c
a key that does not exist|--sign: no such file|--sign $c $work/missing.pem
a certificate that does not exist|--sign: no such file|--sign $work/missing.pem $k
two identities|--sign and --sign-pkcs12: give one|--sign $c $k --sign-pkcs12 $p
two passphrase sources|--passphrase-file and --passphrase-env: give one|--sign-pkcs12 $p --passphrase-file $f --passphrase-env HOME
a passphrase without an identity|go with --sign or --sign-pkcs12|--passphrase-file $f
a time stamp without an identity|go with --sign or --sign-pkcs12|--timestamp http://127.0.0.1:9/
a variable not in the environment|--passphrase-env: no variable MIREL_TEST_UNSET|--sign $c $k --passphrase-env MIREL_TEST_UNSET
a passphrase given as an argument|usage: tools/make-package|--sign $c $k --passphrase secret"
while IFS='|' read -r name words args; do
  # shellcheck disable=SC2086
  out=$(env -u MIREL_TEST_UNSET PATH="$work/stub:$PATH" MIREL_PACKAGE_BUILD="$work/build" "$make_package" $args \
    2>&1 </dev/null)
  status=$?
  if [ $status != 2 ] || ! grep -qF -- "$words" <<<"$out" || [ -e "$work/build" ]; then
    echo "FAILED: $name: status $status, want 2 with '$words' and no build; said:"
    printf '%s\n' "$out"
    fail=1
  fi
  rm -rf "$work/build"
done <<<"$cases"
[ $fail = 0 ] && echo "make-package usage ok"
exit $fail
