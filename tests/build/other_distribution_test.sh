#!/usr/bin/env bash
# `make deps` on a system without apt-get (as on Fedora or Arch): with every library that
# pkg-config knows present it goes on without installing anything; with one missing it
# stops and names it; PACKAGES=no goes on regardless.
# Usage: other_distribution_test.sh SOURCE_DIR
set -uo pipefail
source=$1
bin=$(mktemp -d)
trap 'rm -rf "$bin"' EXIT
# Every command of this system except the Debian package tools.
for dir in /usr/local/bin /usr/bin /bin; do
  for tool in "$dir"/*; do
    name=${tool##*/}
    case $name in apt-get|apt|dpkg|dpkg-query|sudo) continue ;; esac
    [ -e "$bin/$name" ] || ln -s "$tool" "$bin/$name"
  done
done
status=0
deps() { PATH=$bin make --no-print-directory -C "$source" deps "$@" 2>&1; }

out=$(deps) || { echo "FAIL: with the libraries there, make deps stopped: $out"; status=1; }
if grep -qi "apt-get\|Installing" <<<"$out"; then echo "FAIL: it tried to install packages: $out"; status=1; fi

out=$(deps BUILD_LIBRARIES="Qt6Core no-such-library-here") && { echo "FAIL: a missing library went unnoticed"; status=1; }
grep -q "Missing: no-such-library-here" <<<"$out" || { echo "FAIL: the missing library is not named: $out"; status=1; }

out=$(deps PACKAGES=no BUILD_LIBRARIES="no-such-library-here") || { echo "FAIL: PACKAGES=no still checked: $out"; status=1; }
[ $status = 0 ] && echo "PASS make deps without apt-get"
exit $status
