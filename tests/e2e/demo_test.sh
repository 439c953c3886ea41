#!/bin/bash
# tools/demo, as the README's first command runs it: it mounts, lists the
# remote root, finds the mount on its second run and leaves nothing behind;
# a step that fails is named, and nothing is left then either.
#
#   demo_test.sh SOURCE_DIR HOSTMOUNT_BINARY
#
# Exits 77 (skipped) with the reason when the demo cannot run here.
set -u
src=$1 bin=$2
source "$src/tests/support/shell.bash"
source "$src/tools/loopback_ssh.bash"
why=$(loopback_unavailable)
[[ -z $why ]] || skip "$why"

scratch=$(mktemp -d /tmp/hostmount-demo-test-XXXXXX) || exit 1
trap 'rm -rf --one-file-system "$scratch"' EXIT
failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}
home=$(getent passwd 0 | cut -d: -f6)
# What the demo must leave as it found it: root's home, /etc/ssh, the mounts
# of this namespace, and its own temporary directory (TMPDIR) empty.
state() {
  ls -A --full-time "$home" /etc/ssh
  cat /proc/self/mountinfo
  ls -A "$scratch/tmp"
}
mkdir "$scratch/tmp"
before=$(state)

# run NAME BINARY: the demo's output in $scratch/NAME.out, its status in
# $scratch/NAME.status.
run() {
  TMPDIR=$scratch/tmp timeout -k 5 60 "$src/tools/demo" "$2" >"$scratch/$1.out" 2>&1
  echo $? >"$scratch/$1.status"
  [[ $(state) == "$before" ]] || fail "$1: the demo left something behind:"$'\n'"$(diff <(echo "$before") <(state))"
}

run works "$bin"
out=$(cat "$scratch/works.out")
[[ $(cat "$scratch/works.status") == 0 ]] || fail "the demo exited with status $(cat "$scratch/works.status")"
out=$(sed $'s/^Port:\t\t [0-9]*$/Port:\t\t PORT/' <<<"$out")
report=$'$ hostmount demo\nHostname:\t 127.0.0.1\nUser:\t\t root\nPort:\t\t PORT\nIfile:\t\t ~/.ssh/id_demo\nMount:\t\t '"$home"$'/Servers/127.0.0.1\n---\n'
# The report, a listing of the mounted root, and the report again with the
# mount found.
[[ $out == *"$report"demo:\ listing* ]] || fail "the demo's output lacks the first run"
listing=$(sed -n '/^\$ ls /,/^demo:/p' <<<"$out" | sed '1d;$d')
[[ $'\n'$listing$'\n' == *$'\n'usr$'\n'* || $'\n'$listing$'\n' == *$'\n'etc$'\n'* || $'\n'$listing$'\n' == *$'\n'bin$'\n'* ]] ||
  fail "the listing of the mounted root shows none of bin, etc, usr: '$listing'"
[[ $out == *"$report"$'!!! Already mounted\ndemo: unmounting\n'* ]] || fail "the demo's second run did not find the mount"
[[ $out == *"demo: done in "* ]] || fail "the demo did not say it was done"

# A binary that fails: the step is named, and everything is removed.
run failing /bin/false
[[ $(cat "$scratch/failing.status") == 1 ]] || fail "with a failing hostmount the demo exited with status $(cat "$scratch/failing.status")"
grep -qx 'demo: failed while running hostmount demo: hostmount exited with status 1' "$scratch/failing.out" ||
  fail "with a failing hostmount the demo did not name the step"

if ((failures)); then
  for name in works failing; do
    echo "--- the demo's output ($name)"
    cat "$scratch/$name.out"
  done
  exit 1
fi
echo "PASS: the demo mounted, found the mount and left nothing; a failing step was named"
