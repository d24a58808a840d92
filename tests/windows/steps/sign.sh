#!/usr/bin/env bash
# Signing: with a certificate of its own, made here with openssl, both
# programs, the installer and the uninstaller it installs carry valid
# Authenticode signatures (osslsigncode verify), through the PEM pair and
# through a password-protected PKCS#12 file alike; the build without a
# certificate signs nothing.
set -euo pipefail
. "$(dirname "$0")/../common.sh"
step_begin sign

current="unsigned build"
command -v osslsigncode >/dev/null || fail "osslsigncode is missing (scripts/windows/install-packages)"
[ -f "$setup_exe" ] || fail "$setup_exe is missing; run 'make windows' first"
# `make windows` runs here without a certificate (unless the machine gives one).
if ! bash "$root/scripts/windows/sign" --enabled; then
  for f in "$dist/launcher.exe" "$dist/ladlewheel.exe" "$setup_exe"; do
    ! osslsigncode verify -in "$f" >"$logs/unsigned.log" 2>&1 || fail "$f is signed without a certificate"
  done
fi

current="test certificate"
certs=$step_work/certs
mkdir -p "$certs"
openssl req -x509 -newkey rsa:2048 -sha256 -days 30 -nodes -subj "/CN=Ladlewheel test signing" \
  -addext "keyUsage=critical,digitalSignature" -addext "extendedKeyUsage=codeSigning" \
  -keyout "$certs/key.pem" -out "$certs/cert.pem" >"$logs/openssl.log" 2>&1 || fail "openssl could not make a certificate"
openssl pkcs12 -export -inkey "$certs/key.pem" -in "$certs/cert.pem" -passout pass:geheim-1234 \
  -out "$certs/cert.p12" >>"$logs/openssl.log" 2>&1 || fail "openssl could not make a PKCS#12 file"

verify() {  # FILE
  osslsigncode verify -CAfile "$certs/cert.pem" -in "$1" >"$logs/verify-$(basename "$1").log" 2>&1 ||
    fail "no valid signature on $1: $(tail -3 "$logs/verify-$(basename "$1").log")"
  grep -q 'Ladlewheel test signing' "$logs/verify-$(basename "$1").log" || fail "$1 is signed by another certificate"
}

for how in pem p12; do
  current="signed with $how"
  signed=$step_work/dist-$how
  rm -rf "$signed"
  cp -r "$dist" "$signed"
  if [ "$how" = pem ]; then
    export LW_SIGN_CERT=$certs/cert.pem LW_SIGN_KEY=$certs/key.pem
    unset LW_SIGN_PKCS12 LW_SIGN_PASSWORD
  else
    export LW_SIGN_PKCS12=$certs/cert.p12 LW_SIGN_PASSWORD=geheim-1234
    unset LW_SIGN_CERT LW_SIGN_KEY
  fi
  # What scripts/windows/build does with the programs, then the installer.
  bash "$root/scripts/windows/sign" "$signed/launcher.exe" "$signed/ladlewheel.exe" >"$logs/sign-$how.log" 2>&1 ||
    fail "signing the programs failed: $(cat "$logs/sign-$how.log")"
  LW_SETUP_DIST=$signed LW_SETUP_OUT=$step_work/setup-$how.exe bash "$root/scripts/windows/make-installer" \
    >"$logs/make-installer-$how.log" 2>&1 || fail "the signed installer was not made: $(tail -5 "$logs/make-installer-$how.log")"
  ! grep -q geheim-1234 "$logs/sign-$how.log" "$logs/make-installer-$how.log" || fail "the password was shown"
  verify "$signed/launcher.exe"
  verify "$signed/ladlewheel.exe"
  verify "$step_work/setup-$how.exe"
done
unset LW_SIGN_CERT LW_SIGN_KEY LW_SIGN_PKCS12 LW_SIGN_PASSWORD

# The uninstaller, as the signed installer puts it in place.
current="signed uninstaller"
[ -n "${DISPLAY:-}" ] || start_display
sign_prefix=$step_work/prefix
step_prefixes+=("$sign_prefix")
export WINEPREFIX=$sign_prefix
make_prefix "$sign_prefix"
wine_run 300 "$step_work/setup-pem.exe" /S >"$logs/setup.log" 2>&1 || fail "the signed installer did not install"
installed=$sign_prefix/drive_c/users/$USER/AppData/Local/Programs/Ladlewheel
verify "$installed/uninstall.exe"
verify "$installed/launcher.exe"
ok
