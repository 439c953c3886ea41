#!/bin/bash
# Builds the Debian package as the package preset does, twice, in two
# temporary build trees, and checks the package itself: that both builds
# give the same bytes, its control data, its files, the copyright file and
# changelog, that the packaged binaries are hardened and stripped and work,
# that the packaged manual pages show, that dpkg installs and removes it in a
# private root, and what lintian says of it.
#
# Nothing of the machine's own package state is consulted, so the answer is
# the same whatever is installed or half-configured there.
# Usage: package_test.sh SOURCE_DIR
set -uo pipefail
source "$(dirname "$0")/../support/shell.bash"

src=$1
for tool in cpack dpkg-deb dpkg readelf; do
  command -v $tool >/dev/null || skip "$tool is not installed"
done
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

failures=0
fail() {
  echo "FAIL $*"
  failures=$((failures + 1))
}
# Parts that cannot run here; the test is skipped with them once all else
# has passed.
not_run=()
run() {
  "$@" >"$tmp/log" 2>&1 || { echo "failed: $*"; cat "$tmp/log"; exit 1; }
}

# Builds the package in the build tree $1 and prints its path. With umask
# 077, the least friendly, so that every mode in the package is seen to be
# set, not inherited.
build_package() {
  (
    umask 077
    run cmake -S "$src" -B "$1" --preset package
    run cmake --build "$1"
    cd "$1" && run cpack -G DEB
  ) >&2 || exit 1
  local debs=("$1"/hostmount_*.deb)
  [[ -f ${debs[0]} ]] || { echo "no package built in $1"; ls "$1"; exit 1; }
  echo "${debs[0]}"
}
deb=$(build_package "$tmp/build") || exit 1

# --- Reproducible -----------------------------------------------------------
# A second build of the same sources in another, longer path gives the same
# bytes: no time stamp of the build, no build path, no order or owner that
# the file system chose.
other=$(build_package "$tmp/another/build-tree") || exit 1
cmp "$deb" "$other" >/dev/null ||
  fail "two builds of the same sources differ:"$'\n'"$(cmp -l "$deb" "$other" | head -5)"

# --- Control data -----------------------------------------------------------
field() { dpkg-deb -f "$deb" "$1"; }
version=$(sed -n 's/^project(hostmount VERSION \([^ ]*\) .*/\1/p' "$src/CMakeLists.txt")
[[ $(field Package) == hostmount ]] || fail "Package: $(field Package)"
[[ $version && $(field Version) == "$version" ]] || fail "Version: $(field Version), project version '$version'"
[[ $(field Section) == utils ]] || fail "Section: $(field Section)"
[[ $(field Maintainer) == *@* ]] || fail "Maintainer: $(field Maintainer)"
[[ $(field Description) == ?*$'\n'?* ]] || fail "Description needs a summary and a long text: $(field Description)"
depends=$(field Depends)
has_dep() { [[ ", $depends," == *", $1"[\ ,]* ]]; }
has_dep sshfs || fail "Depends lacks sshfs: $depends"

# --- Files ------------------------------------------------------------------
want='-rwxr-xr-x root/root ./usr/bin/hostmount
-rwxr-xr-x root/root ./usr/bin/hostmount-check
-rw-r--r-- root/root ./usr/share/bash-completion/completions/hostmount
-rw-r--r-- root/root ./usr/share/bash-completion/completions/hostmount-check
-rw-r--r-- root/root ./usr/share/doc/hostmount/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/hostmount/copyright
-rw-r--r-- root/root ./usr/share/lintian/overrides/hostmount
-rw-r--r-- root/root ./usr/share/man/man1/hostmount-check.1.gz
-rw-r--r-- root/root ./usr/share/man/man1/hostmount.1.gz
-rw-r--r-- root/root ./usr/share/zsh/vendor-completions/_hostmount'
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ { print $1, $2, $6 }' | LC_ALL=C sort -k3,3)
[[ $got == "$want" ]] || fail "files:"$'\n'"$got"$'\n'"expected:"$'\n'"$want"
dirs=$(dpkg-deb -c "$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')
[[ -z $dirs ]] || fail "directories not 0755 root/root:"$'\n'"$dirs"

run dpkg-deb -x "$deb" "$tmp/root"
doc=$tmp/root/usr/share/doc/hostmount
gzip -cd "$doc/changelog.gz" | cmp -s - "$src/doc/changelog" || fail "the packaged changelog differs from doc/changelog"
# The copyright file is machine-readable and carries LICENSE's permission
# text, unindented again here, word for word.
copyright=$doc/copyright
head -1 "$copyright" | grep -x -q 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  fail "copyright: no machine-readable Format line"
grep -qx 'Copyright: 2026 The hostmount authors' "$copyright" || fail "copyright: no Copyright line for the authors"
licence=$(sed -n '/^License: Expat$/,$p' "$copyright" | tail -n +2 | sed 's/^ //; s/^\.$//')
[[ $licence == "$(sed -n '/^Permission is hereby granted/,$p' "$src/LICENSE")" ]] ||
  fail "copyright: the Expat text differs from LICENSE:"$'\n'"$licence"

# --- The binaries -----------------------------------------------------------
for name in hostmount hostmount-check; do
  bin=$tmp/root/usr/bin/$name
  # Every shared library a binary needs comes from a package it depends on.
  # glibc is one of them: a statically linked binary is a lintian error and
  # misses glibc's security updates.
  readelf -d "$bin" | grep -q '(NEEDED).*\[libc\.so\.6\]' || fail "$name does not link glibc as a shared library"
  for lib in $(readelf -d "$bin" | sed -n 's/.*(NEEDED).*\[\(.*\)\]/\1/p'); do
    case $lib in
      libc.so.* | libm.so.* | ld-linux*) dep=libc6 ;;
      libgcc_s.so.1) dep=libgcc-s1 ;;
      libstdc++.so.6) dep=libstdc++6 ;;
      *) fail "$name needs $lib, which this test cannot map to a package"; continue ;;
    esac
    has_dep "$dep" || fail "$name needs $lib but Depends lacks $dep: $depends"
  done
  # Stripped as dh_strip strips; lintian checks RELRO, PIE and bind-now, but
  # neither the stack protector nor that fortification was asked for.
  sections=$(readelf -SW "$bin")
  for section in .symtab .comment .note; do
    grep -q " ${section//./\\.} " <<<"$sections" && fail "$name keeps the section $section"
  done
  grep -q ' __stack_chk_fail@' <<<"$(readelf --dyn-syms -W "$bin")" || fail "$name is built without a stack protector"
  grep -q '(FLAGS_1).* NOW' <<<"$(readelf -d "$bin")" || fail "$name is not linked with -z now"
done
grep -q -- '-D_FORTIFY_SOURCE=2' "$tmp/build/compile_commands.json" || fail "the package is compiled without _FORTIFY_SOURCE=2"
bin=$tmp/root/usr/bin/hostmount
out=$("$bin" 2>&1)
status=$?
[[ $out == "No hostname specified." && $status == 80 ]] || fail "packaged binary without arguments: '$out', status $status"
out=$("$tmp/root/usr/bin/hostmount-check" -h 2>&1)
status=$?
[[ $out == "usage: "*"hostmount-check [ALIAS | -list [PREFIX]]"* && $status == 0 ]] || fail "packaged hostmount-check -h: '$out', status $status"

# --- The manual page --------------------------------------------------------
for name in hostmount hostmount-check; do
  manpage=$tmp/root/usr/share/man/man1/$name.1.gz
  title=${name^^}
  grep -q "^\.TH $title 1 [^ ]* \"hostmount $version\" " <<<"$(gzip -cd "$manpage")" ||
    fail "the packaged manual page $name.1's footer does not name hostmount $version"
  if command -v man >/dev/null; then
    page=$(MANWIDTH=80 man -l "$manpage" 2>&1)
    grep -q "^$title(1)" <<<"$page" || fail "man -l does not show the packaged page $name.1"
    grep -q "^hostmount $version .*$title(1)\$" <<<"$page" ||
      fail "man -l shows no footer with the version:"$'\n'"$(tail -1 <<<"$page")"
  fi
done

# --- Installing and removing, in a private root -----------------------------
# dpkg gets an admin directory of its own whose status knows only stand-ins
# for the declared dependencies, so it checks Depends against exactly those.
install_in_private_root() {
  admin=$tmp/sys/var/lib/dpkg
  mkdir -p "$admin/info" "$admin/updates"
  : >"$admin/available"
  arch=$(field Architecture)
  for dep in $(tr ',' '\n' <<<"$depends" | sed 's/^ *//; s/[ (|].*//'); do
    printf 'Package: %s\nStatus: install ok installed\nVersion: 9999\nArchitecture: %s\nMaintainer: none <none@invalid>\nDescription: stand-in\n\n' \
      "$dep" "$arch" >>"$admin/status"
    : >"$admin/info/$dep.list"
  done
  private_dpkg() { "${as_root[@]}" dpkg --root="$tmp/sys" --log="$tmp/dpkg.log" "$@"; }
  if private_dpkg -i "$deb" >"$tmp/dpkg.out" 2>&1 && grep -qx 'Status: install ok installed' <<<"$(private_dpkg -s hostmount 2>/dev/null)"; then
    [[ -x $tmp/sys/usr/bin/hostmount ]] || fail "dpkg -i left no /usr/bin/hostmount"
    private_dpkg -r hostmount >>"$tmp/dpkg.out" 2>&1 || fail "dpkg -r:"$'\n'"$(cat "$tmp/dpkg.out")"
    left=$(cd "$tmp/sys" && find . ! -type d ! -path './var/lib/dpkg/*')
    [[ -z $left ]] || fail "dpkg -r left files behind:"$'\n'"$left"
  else
    fail "dpkg -i into an empty root:"$'\n'"$(cat "$tmp/dpkg.out")"
  fi
}
# dpkg wants root, to give the files their owner; a plain user runs it as
# root of a user namespace, where that owner is the user itself.
as_root=()
if [[ $(id -u) == 0 ]]; then
  install_in_private_root
elif unshare --user --map-root-user true 2>/dev/null; then
  as_root=(unshare --user --map-root-user env PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin)
  install_in_private_root
else
  not_run+=("dpkg -i needs root or a user namespace to give the files their owner")
fi

# --- lintian ----------------------------------------------------------------
# Errors and warnings fail. So does every note that is not listed here with
# the reason it stays.
declare -A explained=()
lint() {
  # Its own home and no configuration file, so that nothing of the account's
  # is read; running as root is only warned about.
  HOME=$tmp TMPDIR=$tmp lintian --no-cfg --pedantic --display-info --display-experimental --fail-on none \
    "$deb" >"$tmp/lintian" 2>"$tmp/lintian.err"
  status=$?
  ((status == 0)) || fail "lintian exited with status $status:"$'\n'"$(cat "$tmp/lintian.err")"
  while read -r level package tag rest; do
    tag=${tag%:}
    case $level in
      E: | W:) fail "lintian: $level $package $tag $rest" ;;
      I: | P: | X: | O:)
        [[ ${explained[$tag]-} ]] || fail "lintian note not explained by this test: $level $package $tag $rest"
        ;;
      N: | '') ;;
      *) fail "unexpected lintian line: $level $package $tag $rest" ;;
    esac
  done <"$tmp/lintian"
}
if command -v lintian >/dev/null; then
  lint
else
  not_run+=("lintian is not installed")
fi

((failures == 0)) || exit 1
((${#not_run[@]} == 0)) || skip "$(printf '%s; ' "${not_run[@]}")everything else passed"
echo "ok: $(basename "$deb")"
