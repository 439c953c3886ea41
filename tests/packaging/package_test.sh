#!/bin/bash
# Builds the Debian package as the package preset does, in a temporary build
# tree, and checks its control data, its files, that the packaged binary
# and manual page work, and that apt would install it.
# Usage: package_test.sh SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/lib.sh"

src=$1
for tool in cpack dpkg-deb; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
run() {
  "$@" >"$tmp/log" 2>&1 || { echo "failed: $*"; cat "$tmp/log"; exit 1; }
}

run cmake -S "$src" -B "$tmp/build" --preset package
run cmake --build "$tmp/build"
(cd "$tmp/build" && run cpack -G DEB)
debs=("$tmp"/build/hostmount_*.deb)
[[ -f ${debs[0]} ]] || { echo "no package built"; ls "$tmp/build"; exit 1; }
deb=${debs[0]}

field() { dpkg-deb -f "$deb" "$1"; }
[[ $(field Package) == hostmount ]] || fail "Package: $(field Package)"
[[ $(field Version) == [0-9]* ]] || fail "Version: $(field Version)"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Description) == ?*$'\n'?* ]] || fail "Description needs a summary and a long text: $(field Description)"
depends=$(field Depends)
has_dep() { [[ ", $depends," == *", $1"[\ ,]* ]]; }
has_dep sshfs || fail "Depends lacks sshfs: $depends"

want='-rwxr-xr-x root/root ./usr/bin/hostmount
-rw-r--r-- root/root ./usr/share/bash-completion/completions/hostmount
-rw-r--r-- root/root ./usr/share/man/man1/hostmount.1.gz
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_hostmount'
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k3,3)
[[ $got == "$want" ]] || fail "files:"$'\n'"$got"$'\n'"expected:"$'\n'"$want"

run dpkg-deb -x "$deb" "$tmp/root"
bin=$tmp/root/usr/bin/hostmount
# Every shared library the binary needs comes from a package it depends on.
# glibc is one of them: a statically linked binary is a lintian error and
# misses glibc's security updates.
if command -v readelf >/dev/null; then
  readelf -d "$bin" | grep -q '(NEEDED).*\[libc\.so\.6\]' || fail "the binary does not link glibc as a shared library"
  for lib in $(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case $lib in
      libc.so.* | libm.so.* | ld-linux*) dep=libc6 ;;
      libgcc_s.so.1) dep=libgcc-s1 ;;
      libstdc++.so.6) dep=libstdc++6 ;;
      *) fail "needs $lib, which this test cannot map to a package"; continue ;;
    esac
    has_dep "$dep" || fail "needs $lib but Depends lacks $dep: $depends"
  done
fi
out=$("$bin" 2>&1)
status=$?
[[ $out == "No hostname specified." && $status == 80 ]] || fail "packaged binary without arguments: '$out', status $status"
manpage=$tmp/root/usr/share/man/man1/hostmount.1.gz
gzip -cd "$manpage" | cmp -s - "$src/doc/hostmount.1" || fail "the packaged manual page differs from doc/hostmount.1"
if command -v man >/dev/null; then
  MANWIDTH=80 man -l "$manpage" 2>&1 | grep -q '^HOSTMOUNT(1)' || fail "man -l does not show the packaged page"
fi

# apt resolves the package and its dependencies without changing anything.
if ! apt-get install --simulate "$deb" >"$tmp/apt" 2>&1 || ! grep -q '^Inst hostmount ' "$tmp/apt"; then
  fail "apt-get install --simulate:"$'\n'"$(cat "$tmp/apt")"
fi

((failures == 0)) || exit 1
echo "ok: $(basename "$deb")"
