#!/usr/bin/env bash
# The package made with signing on, as tools/make-package --sign makes it (CPack
# with MIREL_SIGN_CERT and MIREL_SIGN_KEY set), by a throwaway certificate made
# here: its name carries the version of the header it ships and of the
# changelog's newest release, every PE file in it verifies against that
# certificate (SHA-256, no time stamp) and not against another one, and every
# other file is the unsigned install tree's own.
# usage: package_signed.sh BUILD WORK UNSIGNED_ROOT CPACK OSSLSIGNCODE OPENSSL
set -uo pipefail
build=$1 work=$2 unsigned=$3 cpack=$4 osslsigncode=$5 openssl=$6
rm -rf "$work" && mkdir -p "$work/out" "$work/tree"
fail=0
bad() { echo "FAILED: $*"; fail=1; }

certificate() {  # certificate NAME: NAME.cert.pem and NAME.key.pem, valid for a day
  "$openssl" req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=mirelplayer_wrapper test $1" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$work/$1.key.pem" -out "$work/$1.cert.pem" >/dev/null 2>&1
}
certificate signer && certificate stranger || { echo "FAILED: openssl made no certificate"; exit 1; }

(cd "$build" && MIREL_SIGN_CERT=$work/signer.cert.pem MIREL_SIGN_KEY=$work/signer.key.pem \
  "$cpack" -G ZIP -B "$work/out" >"$work/cpack.log" 2>&1) || { cat "$work/cpack.log"; echo "FAILED: cpack"; exit 1; }
zips=("$work"/out/*.zip)
[ ${#zips[@]} = 1 ] && [ -f "${zips[0]}" ] || { echo "FAILED: no single archive in $work/out"; exit 1; }
(cd "$work/tree" && cmake -E tar xf "${zips[0]}")
top=("$work"/tree/*)
top=${top[0]}

# One version: the archive's name, the header's macros, the changelog's newest release.
header=$top/include/mirelplayer_wrapper_version.h
version=$(sed -n 's/^#define MIRELPLAYER_WRAPPER_VERSION_STRING "\(.*\)"$/\1/p' "$header")
numbers=$(for part in MAJOR MINOR PATCH; do
  sed -n "s/^#define MIRELPLAYER_WRAPPER_VERSION_$part \([0-9]*\)$/\1/p" "$header"
done | paste -sd.)
[ -n "$version" ] && [ "$version" = "$numbers" ] || bad "the header's version string '$version' is not its numbers '$numbers'"
[ "$(basename "${zips[0]}")" = "mirelplayer_wrapper-$version-win32.zip" ] ||
  bad "the archive $(basename "${zips[0]}") does not carry the header's version $version"
release=$(sed -n 's/^## \[\([0-9][^]]*\)\].*/\1/p' "$top/CHANGELOG.md" | head -n 1)
[ "$release" = "$version" ] || bad "the changelog's newest release is '$release', the header's version $version"

signed=0
while IFS= read -r -d '' f; do
  rel=${f#"$top"/}
  if [ "$(head -c 2 "$f")" = MZ ]; then
    signed=$((signed + 1))
    "$osslsigncode" verify -CAfile "$work/signer.cert.pem" -in "$f" >"$work/verify.log" 2>&1 ||
      { cat "$work/verify.log"; bad "$rel does not verify against the signing certificate"; }
    grep -q '^Message digest algorithm *: SHA256' "$work/verify.log" || bad "$rel is not signed with SHA-256"
    grep -q '^Timestamp is not available' "$work/verify.log" || bad "$rel carries a time stamp"
    if "$osslsigncode" verify -CAfile "$work/stranger.cert.pem" -in "$f" >/dev/null 2>&1; then
      bad "$rel verifies against a certificate that did not sign it"
    fi
    # Unsigned, the same file has no signature to verify.
    "$osslsigncode" verify -CAfile "$work/signer.cert.pem" -in "$unsigned/$rel" >/dev/null 2>&1 &&
      bad "the unsigned $rel verifies"
  else
    cmp -s "$f" "$unsigned/$rel" || bad "$rel differs from the unsigned tree's"
  fi
done < <(find "$top" -type f -print0)
[ $signed = 2 ] || bad "$signed PE files signed, want the DLL and mirelprobe.exe"
[ $fail = 0 ] && echo "signed package ok: $signed files verify"
exit $fail
