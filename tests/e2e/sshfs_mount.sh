#!/bin/bash
# End to end: hostmount mounts a real sshd's root with a real sshfs over FUSE.
#
#   sshfs_mount.sh HOSTMOUNT_BINARY
#
# Everything happens in a private mount namespace: a fixture home is bound
# over the account's home and a fixture directory over /etc/ssh, so the tool,
# ssh and sshfs read only the configuration written here. sshd listens on
# 127.0.0.1 on a free high port, with a throwaway host key and user key, and
# serves the same machine, so the mount must show this namespace's root
# (tools/loopback_ssh.bash, which tools/demo uses too).
#
# Steps: mount (status 0); run again ("!!! Already mounted"); kill the sshfs
# daemon so the mount goes stale, wait for ENOTCONN and run again (the failure
# line of the mount-state query, then a mount attempt that sshfs refuses on
# the stale directory: status 1); then remove the stale mount and mount again
# with the key at a path that holds a comma and a backslash. sshd, sshfs and
# the mount are removed by pid and path at the end, whatever failed. Exits 77
# (skipped) with the reason when it cannot run here.
set -u

bin=${1:?usage: sshfs_mount.sh HOSTMOUNT_BINARY}

source "$(dirname "$0")/../support/shell.bash"
source "$(dirname "$0")/../../tools/loopback_ssh.bash"

# --- outside the namespace: preconditions, then re-enter privately ---------
if [[ ${1:-} != --inner ]]; then
  why=$(loopback_unavailable)
  [[ -z $why ]] || skip "$why"
  [[ -x $bin ]] || skip "the binary $bin is missing"
  loopback_rerun_private "$0" "$bin" hostmount-e2e
fi

# --- inside the namespace -----------------------------------------------------
bin=$2
T=$3
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
home=$(getent passwd 0 | cut -d: -f6)
mnt=$home/Servers/127.0.0.1
sshfs_pids=()
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cleanup() {
  local pid
  for pid in "${sshfs_pids[@]}"; do kill -KILL "$pid" 2>/dev/null; done
  if findmnt --mountpoint "$mnt" >/dev/null 2>&1; then
    fusermount3 -u -z "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null
  fi
  loopback_sshd_stop
  if ((failures)); then
    echo "--- sshd log"
    cat "$T/sshd.log" 2>/dev/null
  fi
}
trap cleanup EXIT

loopback_private_dirs "$T" "$home" || exit 1
loopback_sshd_start "$T" "$home" e2e || exit 1
echo "sshd (pid $loopback_sshd_pid) listens on 127.0.0.1 port $loopback_port"
loopback_client_config "$T" "$home" e2e || exit 1
sshd_port=$loopback_port

report=$(printf 'Hostname:\t 127.0.0.1\nUser:\t\t root\nPort:\t\t %s\nIfile:\t\t ~/.ssh/id_e2e\nMount:\t\t %s\n---' \
  "$sshd_port" "$mnt")

# Runs the tool for the alias (default e2e); its output goes to files,
# because the sshfs daemon it leaves behind inherits its standard output and
# error.
run_tool() {
  local name=$1 alias=${2:-e2e}
  timeout -k 5 60 env -i HOME="$home" PATH="$PATH" "$bin" "$alias" >"$T/$name.out" 2>"$T/$name.err"
  echo $? >"$T/$name.status"
}

# check NAME EXPECTED_STDOUT EXPECTED_STATUS
check_run() {
  local name=$1 want_out=$2 want_status=$3 got_status
  got_status=$(cat "$T/$name.status")
  if ! diff -u --label expected --label actual <(printf '%s\n' "$want_out") "$T/$name.out" >"$T/$name.diff"; then
    fail "$name: standard output differs"
    cat -A "$T/$name.diff"
  fi
  if [[ $got_status != "$want_status" ]]; then
    fail "$name: exit status $got_status, expected $want_status"
  fi
  if ((failures)); then
    echo "--- $name: standard error"
    cat "$T/$name.err"
  fi
}

# The pids of the sshfs processes of this namespace that serve the mount.
sshfs_daemons() {
  local own proc pid
  own=$(readlink /proc/self/ns/mnt)
  for proc in /proc/[0-9]*; do
    pid=${proc#/proc/}
    [[ $(readlink "$proc/ns/mnt" 2>/dev/null) == "$own" ]] || continue
    mapfile -d '' -t argv 2>/dev/null <"$proc/cmdline" || continue
    ((${#argv[@]})) && [[ ${argv[0]##*/} == sshfs ]] || continue
    for arg in "${argv[@]:1}"; do
      [[ $arg == "$mnt" ]] && echo "$pid"
    done
  done
}

# 1. A fresh mount.
run_tool first
check_run first "$report" 0
fstype=$(findmnt -n -o FSTYPE --mountpoint "$mnt")
[[ $fstype == fuse.sshfs ]] || fail "first: $mnt has file system type '$fstype', expected fuse.sshfs"
if [[ $fstype == fuse.sshfs ]]; then
  # The remote is this machine in this namespace: the same root.
  if ! diff <(ls -A /) <(ls -A "$mnt"); then fail "first: the top-level names of $mnt differ from those of /"; fi
  if [[ -f /etc/hostname ]] && ! cmp -s /etc/hostname "$mnt/etc/hostname"; then
    fail "first: $mnt/etc/hostname differs from /etc/hostname"
  fi
fi
((failures)) && exit 1

# 2. The same alias again: nothing new is mounted.
run_tool second
check_run second "$report
!!! Already mounted" 0
((failures)) && exit 1

# 3. The daemon dies: the mount stays but answers ENOTCONN.
mapfile -t sshfs_pids < <(sshfs_daemons)
if ((${#sshfs_pids[@]} != 1)); then
  fail "expected one sshfs daemon serving $mnt, found ${#sshfs_pids[@]}: ${sshfs_pids[*]}"
  exit 1
fi
kill -KILL "${sshfs_pids[0]}"
stale=
for _ in $(seq 200); do
  # stat -c %i asks only for what lstat(2) gives, so it sees what the tool
  # sees: the kernel answers from its attribute cache until that expires.
  if stat -c %i "$mnt" 2>&1 | grep -q 'Transport endpoint is not connected'; then
    stale=yes
    break
  fi
  sleep 0.05
done
[[ -n $stale ]] || {
  fail "$mnt did not fail with ENOTCONN within 10 s after sshfs (pid ${sshfs_pids[0]}) was killed"
  exit 1
}

# sshfs refuses the stale mount point and exits 1; the tool reports that and
# ends with the status of a failed command.
run_tool third
check_run third "$report
is_mounted() failed with lstat $mnt: transport endpoint is not connected
mount_sshfs() failed with
 exit status 1" 1
findmnt --mountpoint "$mnt" >/dev/null || fail "third: the stale mount on $mnt has vanished"
((failures)) && exit 1

# 4. The key moves to a path with a comma and a backslash, which sshfs would
# split and unescape were they not escaped: the mount works only if ssh gets
# the path as configured (no other key is there to fall back on).
umount -l "$mnt" || fail "fourth: the stale mount on $mnt could not be removed"
key='id,e2e\key'
mv "$home/.ssh/id_e2e" "$home/.ssh/$key" || exit 1
cat >>"$home/.ssh/config" <<EOF

Host e2e-escaped
  HostName 127.0.0.1
  User root
  Port $sshd_port
  IdentityFile ~/.ssh/$key
  UserKnownHostsFile ~/.ssh/known_hosts_e2e
  StrictHostKeyChecking yes
  BatchMode yes
EOF
run_tool fourth e2e-escaped
check_run fourth "$(printf 'Hostname:\t 127.0.0.1\nUser:\t\t root\nPort:\t\t %s\nIfile:\t\t %s\nMount:\t\t %s\n---' \
  "$sshd_port" "~/.ssh/$key" "$mnt")" 0
fstype=$(findmnt -n -o FSTYPE --mountpoint "$mnt")
[[ $fstype == fuse.sshfs ]] || fail "fourth: $mnt has file system type '$fstype', expected fuse.sshfs"
if [[ $fstype == fuse.sshfs ]] && ! diff <(ls -A /) <(ls -A "$mnt"); then
  fail "fourth: the top-level names of $mnt differ from those of /"
fi

((failures)) && exit 1
echo "PASS: mounted, already mounted, stale mount reported, mounted with a comma and a backslash in the key's path"
exit 0
