#!/usr/bin/env bash
# Builds the MSVC-mode host against an installed package and runs it under Wine.
# usage: run_package_host.sh ROOT WORK CLANG LLD_LINK KERNEL32_LIB OBJDUMP SDK_DLL WINE_RUN SOURCE
# The host lives in WORK with a copy of the stand-in SDK (the package itself stays
# untouched); Windows' PATH leads to ROOT/bin, so the loader takes the installed DLL.
set -euo pipefail
root=$1 work=$2 clang=$3 lld_link=$4 kernel32=$5 objdump=$6 sdk=$7 wine_run=$8 src=$9
rm -rf "$work" && mkdir -p "$work"
"$clang" --target=i686-pc-windows-msvc -std=c++17 -ffreestanding -fno-exceptions -fno-rtti -fno-stack-protector \
  -O1 -Wall -Wextra -Werror -I"$root/include" -c "$src" -o "$work/package_host.obj"
"$lld_link" /nologo /entry:HostMain /subsystem:console /safeseh:no /nodefaultlib \
  /out:"$work/package_host.exe" "$work/package_host.obj" "$kernel32" "$root/lib/mirelplayer_wrapper.lib"

# Bound at load time, by name: the five exports from the DLL, nothing looked up later.
imports=$("$objdump" -p "$work/package_host.exe" | sed -n '/DLL Name: mirelplayer_wrapper.dll/,/^$/p' |
  sed -n 's/^[[:space:]]*[0-9a-f]*[[:space:]]*[0-9]*[[:space:]]*\([A-Za-z]\{1,\}\)$/\1/p' | LC_ALL=C sort | tr '\n' ' ')
want='CreateMirelPlayer DestoryMirelPlayer GetDiscreteGraphicsInfo GetHandleVerifier UpdateUnsupportVGA '
if [ "$imports" != "$want" ]; then
  echo "FAILED: the host imports '$imports' from mirelplayer_wrapper.dll, want '$want'"
  exit 1
fi

cp "$sdk" "$work/"
winpath() { printf 'Z:%s' "$1" | tr / '\\'; }
export WINEPATH MIREL_INSTALLED_DLL
WINEPATH=$(winpath "$root/bin")
MIREL_INSTALLED_DLL=$(winpath "$root/bin/mirelplayer_wrapper.dll")
exec "$wine_run" --timeout 120 --cwd "$work" -- "$work/package_host.exe"
