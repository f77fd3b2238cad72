#!/usr/bin/env bash
# The package made with signing on, as tools/make-package --sign and --sign-pkcs12
# make it (CPack with the MIREL_SIGN_* variables set), by throwaway certificates
# made here, one packaging per way of giving the identity: a plain PEM key, a PEM
# key protected by a passphrase read from a file, a PKCS#12 file whose passphrase
# is in the environment, a plain key with a time stamp from a time-stamp authority
# run here on the loopback. Beside them an unsigned packaging of the same build.
# Each signed archive is named apart from the unsigned one and carries the
# header's and the changelog's version; every PE file in it verifies against its
# certificate (SHA-256, time-stamped only when asked) and not against another one; SHA256SUMS
# holds the signed bytes; every other file is the unsigned package's own. No
# passphrase ever reaches osslsigncode's command line (a wrapper records it). A
# protected key without its passphrase or with a wrong one, and a time-stamp
# server that does not answer, make no archive.
# usage: package_signed.sh BUILD WORK CPACK OSSLSIGNCODE OPENSSL
set -uo pipefail
build=$1 work=$2 cpack=$3 osslsigncode=$4 openssl=$5
rm -rf "$work" && mkdir -p "$work"
fail=0
bad() { echo "FAILED: $*"; fail=1; }

# certificate NAME [PASSPHRASE]: NAME.cert.pem and NAME.key.pem (encrypted with the
# passphrase when one is given), valid for a day
certificate() {
  local protect=(-nodes)
  [ $# -lt 2 ] || protect=(-passout "file:$work/$1.pass")
  [ $# -lt 2 ] || printf '%s\n' "$2" >"$work/$1.pass"
  "$openssl" req -x509 -newkey rsa:2048 "${protect[@]}" -days 1 -subj "/CN=mirelplayer_wrapper test $1" \
    -addext "extendedKeyUsage=codeSigning" -addext "keyUsage=digitalSignature" \
    -keyout "$work/$1.key.pem" -out "$work/$1.cert.pem" >/dev/null 2>&1
}
certificate plain && certificate protected 'pem passphrase' && certificate bundled 'p12 passphrase' &&
  certificate stranger || { echo "FAILED: openssl made no certificate"; exit 1; }
"$openssl" req -x509 -newkey rsa:2048 -nodes -days 1 -subj "/CN=mirelplayer_wrapper test time stamps" \
  -addext "extendedKeyUsage=critical,timeStamping" -addext "keyUsage=critical,digitalSignature" \
  -keyout "$work/tsa.key.pem" -out "$work/tsa.cert.pem" >/dev/null 2>&1 ||
  { echo "FAILED: openssl made no time-stamp certificate"; exit 1; }
# OpenSSL reads a second line for -passout when both name one file: a copy.
cp "$work/bundled.pass" "$work/bundled.export.pass"
"$openssl" pkcs12 -export -in "$work/bundled.cert.pem" -inkey "$work/bundled.key.pem" \
  -passin "file:$work/bundled.pass" -passout "file:$work/bundled.export.pass" -out "$work/bundled.p12" ||
  { echo "FAILED: openssl made no PKCS#12 file"; exit 1; }
grep -q ENCRYPTED "$work/protected.key.pem" || { echo "FAILED: the protected key is not encrypted"; exit 1; }

# What CPack runs as osslsigncode: the real one, after writing its arguments down.
printf '#!/bin/sh\nprintf "%%s\\n" "$*" >>"%s"\nexec "%s" "$@"\n' "$work/osslsigncode.args" "$osslsigncode" \
  >"$work/osslsigncode"
chmod +x "$work/osslsigncode"

# package CASE VAR=VALUE...: cpack with those variables into WORK/CASE; the log in WORK/CASE.log
package() {
  local case=$1
  shift
  mkdir -p "$work/$case"
  (cd "$build" && env MIREL_SIGN_CERT= MIREL_SIGN_KEY= MIREL_SIGN_PKCS12= MIREL_SIGN_PASSPHRASE_FILE= \
    MIREL_SIGN_PASSPHRASE_ENV= MIREL_SIGN_TIMESTAMP_URL= "$@" "$cpack" -G ZIP -B "$work/$case/out" \
    -D CPACK_MIREL_OSSLSIGNCODE="$work/osslsigncode" >"$work/$case.log" 2>&1 </dev/null)
}

# unpack CASE: the one archive of WORK/CASE/out unpacked; its path in $zip, its top folder in $top
unpack() {
  local zips tops
  zips=("$work/$1"/out/*.zip)
  [ ${#zips[@]} = 1 ] && [ -f "${zips[0]}" ] || { bad "$1: no single archive"; return 1; }
  zip=${zips[0]}
  mkdir -p "$work/$1/tree"
  (cd "$work/$1/tree" && cmake -E tar xf "$zip")
  tops=("$work/$1"/tree/*)
  top=${tops[0]}
}

# The reference: the same build packaged unsigned, named without "-signed".
package unsigned || { cat "$work/unsigned.log"; echo "FAILED: unsigned: cpack"; exit 1; }
unpack unsigned || exit 1
unsigned=$top
case $(basename "$zip") in
  mirelplayer_wrapper-*-win32.zip) ;;
  *) bad "the unsigned archive is named $(basename "$zip")" ;;
esac
[ ! -e "$work/osslsigncode.args" ] || bad "the unsigned packaging ran osslsigncode"

# One version: the archive's name, the header's macros, the changelog's newest release.
check_version() {
  local zip=$1 top=$2 header version numbers release
  header=$top/include/mirelplayer_wrapper_version.h
  version=$(sed -n 's/^#define MIRELPLAYER_WRAPPER_VERSION_STRING "\(.*\)"$/\1/p' "$header")
  numbers=$(for part in MAJOR MINOR PATCH; do
    sed -n "s/^#define MIRELPLAYER_WRAPPER_VERSION_$part \([0-9]*\)$/\1/p" "$header"
  done | paste -sd.)
  [ -n "$version" ] && [ "$version" = "$numbers" ] || bad "the header's version string '$version' is not its numbers '$numbers'"
  [ "$(basename "$zip")" = "mirelplayer_wrapper-$version-win32-signed.zip" ] ||
    bad "the archive $(basename "$zip") is not named as a signed package of version $version"
  release=$(sed -n 's/^## \[\([0-9][^]]*\)\].*/\1/p' "$top/CHANGELOG.md" | head -n 1)
  [ "$release" = "$version" ] || bad "the changelog's newest release is '$release', the header's version $version"
}

check_signed() {  # check_signed CASE SIGNER [stamped]
  local case=$1 signer=$2 stamped=${3:-} zip top signed=0 f rel
  unpack "$case" || return
  check_version "$zip" "$top"
  (cd "$top" && sha256sum --quiet -c SHA256SUMS) || bad "$case: SHA256SUMS does not hold the signed files' hashes"
  while IFS= read -r -d '' f; do
    rel=${f#"$top"/}
    if [ "$(head -c 2 "$f")" = MZ ]; then
      signed=$((signed + 1))
      "$osslsigncode" verify -CAfile "$work/$signer.cert.pem" -TSA-CAfile "$work/tsa.cert.pem" -in "$f" \
        >"$work/verify.log" 2>&1 ||
        { cat "$work/verify.log"; bad "$case: $rel does not verify against the signing certificate"; }
      grep -q '^Message digest algorithm *: SHA256' "$work/verify.log" || bad "$case: $rel is not signed with SHA-256"
      if [ -n "$stamped" ]; then
        grep -q '^Timestamp Server Signature verification: ok' "$work/verify.log" ||
          { cat "$work/verify.log"; bad "$case: $rel carries no time stamp that verifies"; }
      else
        grep -q '^Timestamp is not available' "$work/verify.log" || bad "$case: $rel carries a time stamp"
      fi
      if "$osslsigncode" verify -CAfile "$work/stranger.cert.pem" -in "$f" >/dev/null 2>&1; then
        bad "$case: $rel verifies against a certificate that did not sign it"
      fi
      # Unsigned, the same file has no signature to verify.
      "$osslsigncode" verify -CAfile "$work/$signer.cert.pem" -in "$unsigned/$rel" >/dev/null 2>&1 &&
        bad "the unsigned $rel verifies"
    elif [ "$rel" != SHA256SUMS ]; then
      cmp -s "$f" "$unsigned/$rel" || bad "$case: $rel differs from the unsigned tree's"
    fi
  done < <(find "$top" -type f -print0)
  [ $signed = 2 ] || bad "$case: $signed PE files signed, want the DLL and mirelprobe.exe"
  [ $fail = 0 ] && echo "$case: signed package ok, $signed files verify"
}

package plain MIREL_SIGN_CERT="$work/plain.cert.pem" MIREL_SIGN_KEY="$work/plain.key.pem" ||
  { cat "$work/plain.log"; bad "plain: cpack"; }
check_signed plain plain
package protected MIREL_SIGN_CERT="$work/protected.cert.pem" MIREL_SIGN_KEY="$work/protected.key.pem" \
  MIREL_SIGN_PASSPHRASE_FILE="$work/protected.pass" || { cat "$work/protected.log"; bad "protected: cpack"; }
check_signed protected protected
TEST_P12_PASSPHRASE=$(head -n 1 "$work/bundled.pass") package pkcs12 MIREL_SIGN_PKCS12="$work/bundled.p12" \
  MIREL_SIGN_PASSPHRASE_ENV=TEST_P12_PASSPHRASE || { cat "$work/pkcs12.log"; bad "pkcs12: cpack"; }
check_signed pkcs12 bundled

# Two requests, one per PE file, then the authority ends by itself.
/usr/bin/python3 "$(dirname "$0")/timestamp_server.py" "$openssl" "$work/tsa.cert.pem" "$work/tsa.key.pem" \
  "$work" "$work/tsa.port" 2 >"$work/tsa.log" 2>&1 &
tsa=$!
for _ in $(seq 100); do [ -s "$work/tsa.port" ] && break; sleep 0.1; done
if [ -s "$work/tsa.port" ]; then
  package stamped MIREL_SIGN_CERT="$work/plain.cert.pem" MIREL_SIGN_KEY="$work/plain.key.pem" \
    MIREL_SIGN_TIMESTAMP_URL="http://127.0.0.1:$(cat "$work/tsa.port")/" || { cat "$work/stamped.log"; bad "stamped: cpack"; }
  check_signed stamped plain stamped
else
  cat "$work/tsa.log"
  bad "the time-stamp authority did not start"
fi
kill "$tsa" 2>/dev/null
wait "$tsa" 2>/dev/null

# refused CASE WHY VAR=VALUE...: cpack fails, says WHY, and leaves no archive
refused() {
  local case=$1 why=$2
  shift 2
  if package "$case" "$@"; then
    bad "$case: cpack succeeded"
  fi
  grep -q "$why" "$work/$case.log" || { cat "$work/$case.log"; bad "$case: the log does not say '$why'"; }
  ! compgen -G "$work/$case/out/*.zip" >/dev/null || bad "$case: an archive was made"
}
refused no-passphrase "protected by a passphrase" \
  MIREL_SIGN_CERT="$work/protected.cert.pem" MIREL_SIGN_KEY="$work/protected.key.pem"
refused wrong-passphrase "could not sign" MIREL_SIGN_CERT="$work/protected.cert.pem" \
  MIREL_SIGN_KEY="$work/protected.key.pem" MIREL_SIGN_PASSPHRASE_FILE="$work/bundled.pass"
# Port 9 (discard) on this machine answers nothing: the URL reaches osslsigncode.
refused no-time-stamp "could not sign" MIREL_SIGN_CERT="$work/plain.cert.pem" \
  MIREL_SIGN_KEY="$work/plain.key.pem" MIREL_SIGN_TIMESTAMP_URL=http://127.0.0.1:9/
# The passphrases went through a file or a pipe, never an argument.
for pass in "$work/protected.pass" "$work/bundled.pass"; do
  ! grep -qF -- "$(head -n 1 "$pass")" "$work/osslsigncode.args" ||
    bad "the passphrase in $(basename "$pass") was on osslsigncode's command line"
done
grep -q -- '-readpass' "$work/osslsigncode.args" || bad "osslsigncode was never given -readpass"
[ $fail = 0 ] && echo "signed packages ok"
exit $fail
