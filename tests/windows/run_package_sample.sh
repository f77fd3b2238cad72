#!/usr/bin/env bash
# Builds the installed package's sample host as an MSVC user would (clang in MSVC
# mode and lld-link, against the installed header and import library; a minimal
# start-up in place of MSVC's C run-time) and runs it under Wine beside the
# installed DLL and a copy of the stand-in SDK. Then builds it once more through
# its own CMakeLists.txt, with the project's cross toolchain.
# usage: run_package_sample.sh ROOT WORK CLANG LLD_LINK KERNEL32_LIB MSVCRT_LIB SDK_DLL WINE_RUN SUPPORT_DIR
#        TOOLCHAIN_FILE VERSION CMAKE
set -euo pipefail
root=$1 work=$2 clang=$3 lld_link=$4 kernel32=$5 msvcrt=$6 sdk=$7 wine_run=$8 support=$9
toolchain=${10} version=${11} cmake=${12}
rm -rf "$work" && mkdir -p "$work"
flags=(--target=i686-pc-windows-msvc -fno-exceptions -fno-rtti -fno-stack-protector -O1 -Wall -Wextra -Werror)
"$clang" "${flags[@]}" -std=c++17 -isystem "$support/include" -I"$root/include" \
  -c "$root/samples/host/sample_host.cpp" -o "$work/sample_host.obj"
"$clang" "${flags[@]}" -c "$support/startup.c" -o "$work/startup.obj"
"$lld_link" /nologo /entry:SampleStartup /subsystem:console /safeseh:no /nodefaultlib \
  /out:"$work/sample_host.exe" "$work/sample_host.obj" "$work/startup.obj" "$kernel32" "$msvcrt" \
  "$root/lib/mirelplayer_wrapper.lib"
cp "$root/bin/mirelplayer_wrapper.dll" "$sdk" "$work/"

status=0
out=$("$wine_run" --timeout 120 --cwd "$work" -- "$work/sample_host.exe" 2>&1) || status=$?
printf '%s\n' "$out"
fail=0
[ "$status" = 0 ] || { echo "FAILED: the sample host exited with $status"; fail=1; }
for want in "mirelplayer_wrapper $version" "first adapter: " "discrete: " "done"; do
  grep -qF -- "$want" <<<"$out" || { echo "FAILED: no '$want' in the sample's output"; fail=1; }
done
[ -s "$work/debug.log" ] || { echo "FAILED: the sample's probe wrote no debug.log"; fail=1; }

# The sample's CMake lines: an imported target, its import library, the DLL copied.
if "$cmake" -S "$root/samples/host" -B "$work/cmake" -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
     -DCMAKE_BUILD_TYPE=Release >"$work/cmake.log" 2>&1 &&
   "$cmake" --build "$work/cmake" >>"$work/cmake.log" 2>&1; then
  [ -f "$work/cmake/mirelplayer_wrapper.dll" ] || { echo "FAILED: the sample's build left no DLL beside it"; fail=1; }
else
  echo "FAILED: the sample's CMakeLists.txt does not build"; cat "$work/cmake.log"; fail=1
fi
[ $fail = 0 ] && echo "sample host ok"
exit $fail
