#!/bin/bash
# End to end: hostmount mounts a real sshd's root with a real sshfs over FUSE.
#
#   sshfs_mount.sh HOSTMOUNT_BINARY
#
# Everything happens in a private mount namespace: a fixture home is bound
# over the account's home and an empty directory over /etc/ssh, so the tool,
# ssh and sshfs read only the configuration written here. sshd listens on
# 127.0.0.1 on a free high port, with a throwaway host key and user key, and
# serves the same machine, so the mount must show this namespace's root.
#
# Steps: mount (status 0); run again ("!!! Already mounted"); kill the sshfs
# daemon so the mount goes stale, wait for ENOTCONN and run again (the failure
# line of the mount-state query, then a mount attempt that sshfs refuses on
# the stale directory: status 1); then remove the stale mount and mount again
# with the key at a path that holds a comma and a backslash. sshd, sshfs and
# the mount are removed by pid and path at the end, whatever failed. Exits 77
# (skipped) with the reason when it cannot run here.
set -u

readonly SKIP=77
bin=${1:?usage: sshfs_mount.sh HOSTMOUNT_BINARY}

skip() {
  echo "SKIPPED: $*"
  exit $SKIP
}

# --- outside the namespace: preconditions, then re-enter privately ---------
if [[ ${1:-} != --inner ]]; then
  [[ $(id -u) == 0 ]] || skip "needs root for a private mount namespace and FUSE (running as uid $(id -u))"
  [[ -x $bin ]] || skip "the binary $bin is missing"
  for need in sshd:openssh-server ssh:openssh-client ssh-keygen:openssh-client sshfs:sshfs \
    fusermount3:fuse3 findmnt:util-linux unshare:util-linux timeout:coreutils; do
    PATH=$PATH:/usr/sbin:/sbin command -v "${need%%:*}" >/dev/null || skip "${need%%:*} is missing (package ${need#*:})"
  done
  [[ -x /usr/lib/openssh/sftp-server ]] || skip "/usr/lib/openssh/sftp-server is missing (package openssh-sftp-server)"
  [[ -c /dev/fuse ]] || skip "no /dev/fuse on this machine"
  root_home=$(getent passwd 0 | cut -d: -f6)
  [[ -d $root_home ]] || skip "root's home '$root_home' is not a directory to bind the fixture over"
  unshare --mount --propagation private --pid --fork --mount-proc true 2>/dev/null ||
    skip "private mount and pid namespaces are not available here"
  tmp=$(mktemp -d /tmp/hostmount-e2e-XXXXXX) || exit 1
  chmod 755 "$tmp"
  # The fixture home may cover the build tree (a checkout below the home), so
  # the namespace runs a copy of the binary.
  cp "$bin" "$tmp/hostmount" || exit 1
  bin=$tmp/hostmount
  # A pid namespace of its own, too: the sshfs daemon, orphaned when it
  # daemonizes, is reaped by this script's shell, and whatever is left at its
  # end goes with the namespace (also when unshare itself is killed).
  unshare --mount --propagation private --pid --fork --kill-child --mount-proc "$BASH" "$0" --inner "$bin" "$tmp"
  rc=$?
  # The namespace is gone, and with it every mount made inside it.
  [[ -n ${HOSTMOUNT_KEEP_TMP:-} ]] && echo "kept $tmp" || rm -rf --one-file-system "$tmp"
  exit $rc
fi

# --- inside the namespace -----------------------------------------------------
bin=$2
T=$3
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
home=$(getent passwd 0 | cut -d: -f6)
mnt=$home/Servers/127.0.0.1
sshd_pid=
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
  if [[ -n $sshd_pid ]]; then
    kill -TERM "$sshd_pid" 2>/dev/null
    wait "$sshd_pid" 2>/dev/null
  fi
  if ((failures)); then
    echo "--- sshd log"
    cat "$T/sshd.log" 2>/dev/null
  fi
}
trap cleanup EXIT

mkdir -p "$T/home/.ssh" "$T/etc_ssh" "$T/sshd"
chmod 700 "$T/home/.ssh"
mount --bind "$T/home" "$home" || exit 1
mount --bind "$T/etc_ssh" /etc/ssh || exit 1
# sshd insists on its privilege-separation directory /run/sshd. An empty
# /run private to this namespace holds it, so nothing is created outside.
mount -t tmpfs -o mode=755 tmpfs /run || exit 1
mkdir -m 755 /run/sshd

ssh-keygen -q -t ed25519 -N '' -C e2e-host -f "$T/sshd/host_key" || exit 1
ssh-keygen -q -t ed25519 -N '' -C e2e-user -f "$home/.ssh/id_e2e" || exit 1
cp "$home/.ssh/id_e2e.pub" "$T/sshd/authorized_keys"

# Starts sshd on a random high port; retries when the port is taken.
start_sshd() {
  local attempt port
  for attempt in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    cat >"$T/sshd/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $T/sshd/host_key
PidFile none
AuthorizedKeysFile $T/sshd/authorized_keys
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
Subsystem sftp /usr/lib/openssh/sftp-server
EOF
    : >"$T/sshd.log"
    "$(command -v sshd)" -D -e -f "$T/sshd/sshd_config" 2>>"$T/sshd.log" </dev/null &
    sshd_pid=$!
    for _ in $(seq 100); do
      if grep -q "Server listening on 127.0.0.1 port $port" "$T/sshd.log"; then
        echo "sshd (pid $sshd_pid) listens on 127.0.0.1 port $port"
        sshd_port=$port
        return 0
      fi
      kill -0 "$sshd_pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -TERM "$sshd_pid" 2>/dev/null
    wait "$sshd_pid" 2>/dev/null
    sshd_pid=
  done
  echo "sshd did not start; its last log:"
  cat "$T/sshd.log"
  return 1
}
start_sshd || exit 1

# ssh is handed the host name, not the alias, so the known host entry and the
# batch mode (no prompt can ever hang the test) are for 127.0.0.1.
echo "[127.0.0.1]:$sshd_port $(cut -d' ' -f1,2 "$T/sshd/host_key.pub")" >"$home/.ssh/known_hosts"
cat >"$home/.ssh/config" <<EOF
Host e2e
  HostName 127.0.0.1
  User root
  Port $sshd_port
  IdentityFile ~/.ssh/id_e2e

Host 127.0.0.1
  BatchMode yes
  StrictHostKeyChecking yes
EOF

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
