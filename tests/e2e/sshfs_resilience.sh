#!/bin/bash
# End to end: a mount that keeps working, with a real sshd, sshfs and FUSE.
#
#   sshfs_resilience.sh HOSTMOUNT_BINARY HOSTMOUNT_CHECK_BINARY
#
# In private mount and pid namespaces with a fixture home and /etc/ssh, as
# sshfs_mount.sh does (tools/loopback_ssh.bash). Each step waits with a
# time limit and ends what it started by pid:
#   1. sshfs stopped (SIGSTOP), then every sshd stopped: a second run and
#      hostmount-check answer "mounted" within a second each.
#   2. A first run at a slow ProxyCommand: a second run says that it waits,
#      then finds the mount.
#   3. Ten runs at once leave one mount: a plain directory, an absolute
#      link to another file system, a relative link.
#   4. A regular file at the mount path gets no sshfs.
#   5. Two aliases of one host name: the second names the first's mount.
#   6. A frozen link ends with an I/O error: within 10 s with
#      ServerAliveInterval 2 in the section, within 75 s with the tool's
#      own keepalive; the mount answers again once the link thaws.
#   7. sshd killed and started again on its port: the mount lists the
#      remote root again at the next access.
# Exits 77 (skipped) with the reason when it cannot run here.
set -u

readonly SKIP=77
bin=${1:?usage: sshfs_resilience.sh HOSTMOUNT_BINARY HOSTMOUNT_CHECK_BINARY}

skip() {
  echo "SKIPPED: $*"
  exit $SKIP
}

source "$(dirname "$0")/../../tools/loopback_ssh.bash"

if [[ ${1:-} != --inner ]]; then
  check_bin=${2:?usage: sshfs_resilience.sh HOSTMOUNT_BINARY HOSTMOUNT_CHECK_BINARY}
  why=$(loopback_unavailable)
  [[ -z $why ]] || skip "$why"
  command -v socat >/dev/null || skip "socat is missing (package socat), for the slow ProxyCommand"
  [[ -x $bin && -x $check_bin ]] || skip "the binaries $bin and $check_bin are missing"
  # The check binary goes in beside the copy of hostmount.
  export HOSTMOUNT_E2E_CHECK=$check_bin
  loopback_rerun_private "$0" "$bin" hostmount-e2e-resilience
fi

bin=$2
T=$3
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
cp "$HOSTMOUNT_E2E_CHECK" "$T/hostmount-check" || exit 1
check_bin=$T/hostmount-check
home=$(getent passwd 0 | cut -d: -f6)
mnt=$home/Servers/127.0.0.1
failures=0
stopped=()

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Every process below pid, children first.
descendants() {
  local pid=$1 child
  for child in $(cat /proc/[0-9]*/stat 2>/dev/null | awk -v p="$pid" '$4 == p { print $1 }'); do
    descendants "$child"
    echo "$child"
  done
}

# The pids of the sshfs processes of this namespace whose arguments hold DIR.
sshfs_daemons() {
  local dir=$1 proc arg
  for proc in /proc/[0-9]*; do
    mapfile -d '' -t argv 2>/dev/null <"$proc/cmdline" || continue
    ((${#argv[@]})) && [[ ${argv[0]##*/} == sshfs ]] || continue
    for arg in "${argv[@]:1}"; do [[ $arg == "$dir" ]] && echo "${proc#/proc/}"; done
  done
}

# Unmounts every mount on DIR, lazily where busy.
unmount_all() {
  local dir=$1
  for _ in $(seq 20); do
    findmnt --mountpoint "$dir" >/dev/null 2>&1 || return 0
    fusermount3 -u -z "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null
  done
}

cleanup() {
  local pid
  ((${#stopped[@]})) && kill -CONT "${stopped[@]}" 2>/dev/null
  for pid in $(sshfs_daemons "$mnt") $(sshfs_daemons "$home/Servers/localhost") $(sshfs_daemons "$T/other"); do
    kill -KILL "$pid" 2>/dev/null
  done
  unmount_all "$mnt"
  unmount_all "$home/Servers/localhost"
  unmount_all "$T/other"
  loopback_sshd_stop
  [[ -n ${restarted_sshd:-} ]] && kill -TERM "$restarted_sshd" 2>/dev/null
  if ((failures)); then
    echo "--- sshd log"
    cat "$T/sshd.log" 2>/dev/null
  fi
}
trap cleanup EXIT

loopback_private_dirs "$T" "$home" || exit 1
# The runtime directory that a login gets, where the runs' locks live.
mkdir -p -m 700 /run/user/0 || exit 1
loopback_sshd_start "$T" "$home" e2e || exit 1
loopback_client_config "$T" "$home" e2e || exit 1
port=$loopback_port
loopback_known_host "$T" "[localhost]:$port" >>"$home/.ssh/known_hosts_e2e"
section() { # ALIAS HOSTNAME [EXTRA LINE]
  printf 'Host %s\n  HostName %s\n  Port %s\n  User root\n  IdentityFile ~/.ssh/id_e2e\n' "$1" "$2" "$port"
  printf '  UserKnownHostsFile ~/.ssh/known_hosts_e2e\n  StrictHostKeyChecking yes\n  BatchMode yes\n'
  [[ -n ${3:-} ]] && printf '  %s\n' "$3"
  return 0
}
{
  section slow 127.0.0.1 "ProxyCommand sh -c 'sleep 3; exec socat - TCP:127.0.0.1:$port'"
  section brief 127.0.0.1 "ServerAliveInterval 2"
  section work localhost
  section ubisoft localhost
} >>"$home/.ssh/config"

report() { # ALIAS-INDEPENDENT: HOSTNAME MOUNT
  printf 'Hostname:\t %s\nUser:\t\t root\nPort:\t\t %s\nIfile:\t\t ~/.ssh/id_e2e\nMount:\t\t %s\n---' "$1" "$port" "$2"
}

# run NAME ALIAS [LIMIT]: the tool, its output to files (the sshfs daemon
# keeps the standard output it inherits), its time in ms to NAME.ms.
run() {
  local name=$1 alias=$2 limit=${3:-60} start
  start=$(date +%s%N)
  timeout -k 1 "$limit" env -i HOME="$home" PATH="$PATH" "$bin" "$alias" >"$T/$name.out" 2>"$T/$name.err"
  echo $? >"$T/$name.status"
  echo $((($(date +%s%N) - start) / 1000000)) >"$T/$name.ms"
}

# expect NAME STDOUT STATUS
expect() {
  local name=$1 want=$2 status=$3
  if ! diff -u --label expected --label actual <(printf '%s\n' "$want") "$T/$name.out"; then
    fail "$name: standard output differs"
    cat "$T/$name.err"
  fi
  [[ $(cat "$T/$name.status") == "$status" ]] || fail "$name: status $(cat "$T/$name.status"), expected $status"
}

# within NAME MS: the run took less than MS milliseconds.
within() {
  local took
  took=$(cat "$T/$1.ms")
  echo "$1: ${took} ms"
  ((took < $2)) || fail "$1 took $took ms, more than $2"
}

mounted_count() { findmnt -n -o TARGET --mountpoint "$1" | grep -c .; }

# --- 1. A hung mount blocks neither hostmount nor hostmount-check --------------
run mount e2e
expect mount "$(report 127.0.0.1 "$mnt")" 0
daemon=$(sshfs_daemons "$mnt")
[[ -n $daemon ]] || { fail "no sshfs serves $mnt"; exit 1; }
hung_check() { # NAME
  run "$1" e2e 8
  within "$1" 1000
  expect "$1" "$(report 127.0.0.1 "$mnt")
!!! Already mounted" 0
  local start took
  start=$(date +%s%N)
  timeout -k 1 8 env -i HOME="$home" PATH="$PATH" "$check_bin" e2e >"$T/$1.check" 2>&1
  took=$((($(date +%s%N) - start) / 1000000))
  echo "$1 check: $took ms"
  ((took < 1000)) || fail "$1: hostmount-check took $took ms"
  grep -q "^Mount .*: mounted already$" "$T/$1.check" || { fail "$1: hostmount-check does not say mounted"; cat "$T/$1.check"; }
}
kill -STOP $daemon && stopped=($daemon)
hung_check sshfs-stopped
kill -CONT $daemon && stopped=()
mapfile -t sshds < <(descendants "$loopback_sshd_pid"; echo "$loopback_sshd_pid")
kill -STOP "${sshds[@]}" && stopped=("${sshds[@]}")
ls "$mnt/" >/dev/null 2>&1 &
ls_pid=$! # an access that hangs on the frozen link, as a user's would
sleep 0.5
hung_check sshd-stopped
kill -CONT "${sshds[@]}" && stopped=()
wait $ls_pid
ls "$mnt/etc" >/dev/null || fail "the mount does not answer after sshd goes on"
((failures)) && exit 1

# --- 2. A run waiting on another's lock says so -----------------------------
unmount_all "$mnt"
run slow-first slow &
first=$!
sleep 1
run slow-second slow &
second=$!
sleep 1
grep -qx "Waiting for another hostmount run on $mnt" "$T/slow-second.out" ||
  fail "the second run does not say that it waits: $(cat "$T/slow-second.out")"
wait $first $second
echo "slow: the first run took $(cat "$T/slow-first.ms") ms, the second $(cat "$T/slow-second.ms") ms"
expect slow-first "$(report 127.0.0.1 "$mnt")" 0
expect slow-second "$(report 127.0.0.1 "$mnt")
Waiting for another hostmount run on $mnt
!!! Already mounted" 0
[[ $(mounted_count "$mnt") == 1 ]] || fail "slow: $(mounted_count "$mnt") mounts on $mnt"
((failures)) && exit 1

# --- 3. Ten runs at once, one mount ---------------------------------------------
mkdir -p "$T/other" "$home/Servers/real"
mount -t tmpfs tmpfs "$T/other" || exit 1
ten() { # NAME RESOLVED
  local i pids=()
  for i in $(seq 10); do
    run "$1-$i" e2e &
    pids+=($!)
  done
  wait "${pids[@]}"
  echo "$1: $(mounted_count "$2") mount(s) after ten runs"
  [[ $(mounted_count "$2") == 1 ]] || fail "$1: $(mounted_count "$2") mounts on $2"
  for i in $(seq 10); do [[ $(cat "$T/$1-$i.status") == 0 ]] || fail "$1-$i: status $(cat "$T/$1-$i.status")"; done
  unmount_all "$2"
}
unmount_all "$mnt"
ten plain "$mnt"
rmdir "$mnt" && ln -s "$T/other" "$mnt"
ten absolute-link "$T/other"
rm "$mnt" && ln -s real "$mnt"
ten relative-link "$home/Servers/real"
rm "$mnt" && mkdir "$mnt"
((failures)) && exit 1

# --- 4. A regular file at the mount path --------------------------------------
rmdir "$mnt" && echo data >"$mnt"
run file e2e
expect file "$(report 127.0.0.1 "$mnt")
$mnt: not a directory, so nothing is mounted on it" 1
[[ $(cat "$mnt") == data ]] || fail "file: the file at $mnt changed"
[[ $(mounted_count "$mnt") == 0 ]] || fail "file: something was mounted over the file"
rm "$mnt" && mkdir "$mnt"

# --- 5. Two aliases of one host name ---------------------------------------------
local_mnt=$home/Servers/localhost
run ubisoft ubisoft
run work work
expect work "$(report localhost "$local_mnt")
!!! Already mounted
Mounted there is root@ubisoft:/ (not root@work:/)" 0
unmount_all "$local_mnt"
((failures)) && exit 1

# --- 6. A frozen link ends with an I/O error, and thaws ----------------------
frozen() { # NAME ALIAS LIMIT_S
  local start took
  run "$1-mount" "$2"
  expect "$1-mount" "$(report 127.0.0.1 "$mnt")" 0
  ls "$mnt/etc" >/dev/null || fail "$1: the mount does not answer"
  mapfile -t sshds < <(descendants "$loopback_sshd_pid"; echo "$loopback_sshd_pid")
  kill -STOP "${sshds[@]}" && stopped=("${sshds[@]}")
  start=$(date +%s%N)
  timeout -k 1 $(($3 + 5)) ls "$mnt/usr" >/dev/null 2>"$T/$1.ls"
  took=$((($(date +%s%N) - start) / 1000000))
  echo "$1: ls under the frozen link ended after $took ms: $(cat "$T/$1.ls")"
  ((took < $3 * 1000)) || fail "$1: ls under a frozen link took $took ms"
  grep -q 'Input/output error\|Transport endpoint\|Software caused' "$T/$1.ls" || fail "$1: ls did not fail with an I/O error"
  kill -CONT "${sshds[@]}" && stopped=()
  for _ in $(seq 40); do ls "$mnt/etc" >/dev/null 2>&1 && break; sleep 0.25; done
  ls "$mnt/etc" >/dev/null 2>&1 || fail "$1: the mount does not answer once the link thaws"
  unmount_all "$mnt"
}
frozen brief brief 10
frozen keepalive e2e 75
((failures)) && exit 1

# --- 7. sshd killed and started again: the mount comes back ----------------
run drop e2e
expect drop "$(report 127.0.0.1 "$mnt")" 0
mapfile -t sshds < <(descendants "$loopback_sshd_pid"; echo "$loopback_sshd_pid")
kill -KILL "${sshds[@]}"
wait "$loopback_sshd_pid" 2>/dev/null
loopback_sshd_pids=()
ls "$mnt/" >/dev/null 2>&1 # fails while no sshd listens
"$(command -v sshd)" -D -e -f "$T/sshd/sshd_config" 2>>"$T/sshd.log" </dev/null &
restarted_sshd=$!
for _ in $(seq 100); do
  [[ $(grep -c "Server listening on 127.0.0.1 port $port" "$T/sshd.log") -ge 2 ]] && break
  sleep 0.05
done
back=
for _ in $(seq 40); do
  if diff <(ls -A /) <(ls -A "$mnt" 2>/dev/null) >/dev/null; then back=yes; break; fi
  sleep 0.25
done
[[ -n $back ]] || fail "drop: the mount does not list the remote root after sshd is back"
[[ $(mounted_count "$mnt") == 1 ]] || fail "drop: $(mounted_count "$mnt") mounts on $mnt"
[[ $(sshfs_daemons "$mnt" | wc -l) == 1 ]] || fail "drop: not one sshfs serving $mnt"

((failures)) && exit 1
echo "PASS: a hung mount answered at once, waits said, one mount of ten runs, no sshfs over a file, whose mount named, frozen links ended, a dropped link back"
exit 0
