#!/usr/bin/env bash
# The host test kit as a host team receives it: the archive CPack makes beside the
# release package (never signed: the environment names a signing certificate that
# does not exist, which signing would refuse), named for the version, holding
# exactly the stand-ins, their headers and its own record. Its SDK header reads
# in MSVC mode; a host's integration test (testkit_host/) builds against the
# installed package and the kit through its own CMake lines and passes under Wine
# with the kit's DLLs beside it; a host that keeps the wrapper and the SDK in a
# plug-in folder loads it as the package README says, and a plain LoadLibraryW
# does not find the SDK.
# usage: run_testkit.sh BUILD WORK CPACK PACKAGE_ROOT CMAKE TOOLCHAIN_FILE CLANG WINE_RUN HOST_DIR VERSION
set -uo pipefail
build=$1 work=$2 cpack=$3 root=$4 cmake=$5 toolchain=$6 clang=$7 wine_run=$8 host=$9 version=${10}
rm -rf "$work" && mkdir -p "$work/tree"
fail=0
bad() { echo "FAILED: $*"; fail=1; }

(cd "$build" && MIREL_SIGN_CERT=/nonexistent.pem MIREL_SIGN_KEY=/nonexistent.pem \
  "$cpack" --config CPackTestKitConfig.cmake -B "$work/out" >"$work/cpack.log" 2>&1 </dev/null) ||
  { cat "$work/cpack.log"; echo "FAILED: cpack made no test kit"; exit 1; }
zips=("$work"/out/*.zip)
[ ${#zips[@]} = 1 ] && [ "$(basename "${zips[0]}")" = "mirelplayer_wrapper-$version-win32-testkit.zip" ] ||
  { echo "FAILED: want one archive mirelplayer_wrapper-$version-win32-testkit.zip, got: ${zips[*]##*/}"; exit 1; }
(cd "$work/tree" && "$cmake" -E tar xf "${zips[0]}")
kit=$work/tree/mirelplayer_wrapper-$version-win32-testkit
[ -d "$kit" ] || { echo "FAILED: the archive has no top folder named after it"; exit 1; }

want='BUILD-INFO.txt
LICENSE
README.md
SHA256SUMS
dxgi/bin/dxgi.dll
dxgi/include/dxgi_standin.h
sdk/bin/MirelPlayer.dll
sdk/include/MirelPlayer.h
sdk/include/mirel_standin.h
sdk/lib/MirelPlayer.lib'
got=$(cd "$kit" && find . -type f -o -type l | sed 's|^\./||' | LC_ALL=C sort)
[ "$got" = "$want" ] || { bad "the test kit's files differ:"; diff <(printf '%s\n' "$want") <(printf '%s\n' "$got"); }
(cd "$kit" && sha256sum --quiet -c SHA256SUMS) || bad "SHA256SUMS does not hold the kit's hashes"
cmp -s "$kit/BUILD-INFO.txt" "$root/BUILD-INFO.txt" || bad "the kit and the package name different builds"

# The SDK header as an MSVC host reads it, with the hooks.
printf '#include "MirelPlayer.h"\n#include "mirel_standin.h"\n' |
  "$clang" --target=i686-pc-windows-msvc -std=c++17 -fsyntax-only -Wall -Werror -I"$kit/sdk/include" -x c++ - ||
  bad "the kit's SDK header does not compile in MSVC mode"

if "$cmake" -S "$host" -B "$work/host" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
     -DMIRELPLAYER_WRAPPER_ROOT="$root" -DMIRELPLAYER_TESTKIT_ROOT="$kit" >"$work/host.log" 2>&1 &&
   "$cmake" --build "$work/host" >>"$work/host.log" 2>&1; then
  out=$(WINEDLLOVERRIDES=dxgi=n "$wine_run" --timeout 120 --cwd "$work/host" -- "$work/host/testkit_host.exe" 2>&1)
  status=$?
  printf '%s\n' "$out"
  [ $status = 0 ] && grep -q '^test kit host ok' <<<"$out" || bad "the host's test against the kit exited with $status"
  # The wrapper and the SDK in a plug-in folder, the host alone in another.
  mkdir -p "$work/plugin/plugins" "$work/plugin/host"
  cp "$root/bin/mirelplayer_wrapper.dll" "$kit/sdk/bin/MirelPlayer.dll" "$work/plugin/plugins/"
  cp "$work/host/plugin_host.exe" "$work/plugin/host/"
  out=$("$wine_run" --timeout 120 --cwd "$work/plugin/host" -- "$work/plugin/host/plugin_host.exe" \
    "$(printf 'Z:%s' "$work/plugin/plugins/mirelplayer_wrapper.dll" | tr / '\\')" 2>&1)
  status=$?
  printf '%s\n' "$out"
  [ $status = 0 ] && grep -q '^plug-in host ok' <<<"$out" || bad "the plug-in host exited with $status"
else
  cat "$work/host.log"
  bad "the host's test does not build against the package and the kit"
fi
[ $fail = 0 ] && echo "test kit ok"
exit $fail
