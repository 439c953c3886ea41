#!/bin/bash
# End to end: an alias mounts as `ssh ALIAS` reaches the server, whatever
# else its sections say. A real sshd and sshfs over FUSE, as in
# sshfs_mount.sh; each alias below mounts, its mount lists this namespace's
# root, and it is unmounted again:
#   e2e-proxied   HostName *.invalid, which resolves nowhere, reached through
#                 the alias's ProxyCommand (socat)
#   e2e-jump      ProxyJump through a second sshd, whose log shows the
#                 forwarded connection
#   e2e-command   RemoteCommand and RequestTTY force, which an SFTP session
#                 cannot have
#   e2e-keyalias  HostKeyAlias with StrictHostKeyChecking yes and a
#                 known-hosts file that knows the key by that name alone
#   e2e-token     HostName %h.test, a name that a private /etc/hosts gives
#                 127.0.0.1
# Every alias takes its port, user, key and known-hosts file from a shared
# `Host e2e-*` section, as a user's configuration would: only ssh reading
# the alias's sections finds them.
#
#   sshfs_alias.sh HOSTMOUNT_BINARY
#
# sshd and the mounts are removed by pid and path at the end, whatever
# failed. Exits 77 (skipped) with the reason when it cannot run here.
set -u

bin=${1:?usage: sshfs_alias.sh HOSTMOUNT_BINARY}

source "$(dirname "$0")/../support/shell.bash"
source "$(dirname "$0")/../../tools/loopback_ssh.bash"

# --- outside the namespace: preconditions, then re-enter privately ---------
if [[ ${1:-} != --inner ]]; then
  why=$(loopback_unavailable)
  [[ -z $why ]] || skip "$why"
  command -v socat >/dev/null || skip "socat is missing (package socat): one alias's ProxyCommand runs it"
  [[ -x $bin ]] || skip "the binary $bin is missing"
  loopback_rerun_private "$0" "$bin" hostmount-e2e-alias
fi

# --- inside the namespace -----------------------------------------------------
bin=$2
T=$3
PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin
home=$(getent passwd 0 | cut -d: -f6)
mounts=()
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

cleanup() {
  local mnt log
  for mnt in "${mounts[@]}"; do
    if findmnt --mountpoint "$mnt" >/dev/null 2>&1; then
      fusermount3 -u -z "$mnt" 2>/dev/null || umount -l "$mnt" 2>/dev/null
    fi
  done
  loopback_sshd_stop
  if ((failures)); then
    for log in "$T"/*.log; do
      echo "--- $log"
      cat "$log"
    done
  fi
}
trap cleanup EXIT

loopback_private_dirs "$T" "$home" || exit 1
loopback_sshd_start "$T" "$home" e2e jump DEBUG1 || exit 1
jump_port=$loopback_port
loopback_sshd_start "$T" "$home" e2e || exit 1
port=$loopback_port
echo "sshd listens on 127.0.0.1 port $port, the jump host's on port $jump_port"

# Only this namespace's /etc/hosts knows the name that e2e-token's HostName
# becomes.
{ cat /etc/hosts && echo "127.0.0.1 e2e-token.test"; } >"$T/hosts" && mount --bind "$T/hosts" /etc/hosts || exit 1
if getent hosts e2e-proxied.invalid >/dev/null; then
  fail "e2e-proxied.invalid resolves here: its case would prove nothing"
  exit 1
fi

{
  loopback_known_host "$T" "[127.0.0.1]:$port"
  loopback_known_host "$T" "[127.0.0.1]:$jump_port" jump
  loopback_known_host "$T" "[e2e-proxied.invalid]:$port"
  loopback_known_host "$T" "[e2e-token.test]:$port"
} >"$home/.ssh/known_hosts_e2e" || exit 1
loopback_known_host "$T" loopback-server >"$home/.ssh/known_hosts_keyalias" || exit 1
cat >"$home/.ssh/config" <<EOF
Host e2e-proxied
    HostName e2e-proxied.invalid
    ProxyCommand socat - TCP:127.0.0.1:%p

Host e2e-jump
    HostName 127.0.0.1
    ProxyJump e2e-jumphost

Host e2e-command
    HostName 127.0.0.1
    RemoteCommand tmux new-session -A -s main
    RequestTTY force

Host e2e-keyalias
    HostName 127.0.0.1
    HostKeyAlias loopback-server
    UserKnownHostsFile ~/.ssh/known_hosts_keyalias

Host e2e-token
    HostName %h.test

Host e2e-jumphost
    HostName 127.0.0.1
    Port $jump_port

Host e2e-*
    Port $port
    User root
    IdentityFile ~/.ssh/id_e2e
    UserKnownHostsFile ~/.ssh/known_hosts_e2e
    StrictHostKeyChecking yes
    BatchMode yes
EOF

# mount_case ALIAS HOSTNAME: the tool mounts ALIAS with status 0 and the
# report for HOSTNAME, the mount shows this namespace's root, and it goes
# again. The tool's output goes to files: the sshfs daemon it leaves behind
# inherits its standard output and error.
mount_case() {
  local alias=$1 host=$2 mnt=$home/Servers/$2 status want fstype before=$failures
  mounts+=("$mnt")
  timeout -k 5 60 env -i HOME="$home" PATH="$PATH" "$bin" "$alias" >"$T/$alias.out" 2>"$T/$alias.err"
  status=$?
  want=$(printf 'Hostname:\t %s\nUser:\t\t root\nPort:\t\t %s\nIfile:\t\t ~/.ssh/id_e2e\nMount:\t\t %s\n---' \
    "$host" "$port" "$mnt")
  if ! diff -u --label expected --label actual <(printf '%s\n' "$want") "$T/$alias.out"; then
    fail "$alias: standard output differs"
  fi
  ((status == 0)) || fail "$alias: exit status $status, expected 0"
  fstype=$(findmnt -n -o FSTYPE --mountpoint "$mnt")
  if [[ $fstype != fuse.sshfs ]]; then
    fail "$alias: $mnt has file system type '$fstype', expected fuse.sshfs"
  elif ! diff <(ls -A /) <(ls -A "$mnt"); then
    fail "$alias: the top-level names of $mnt differ from those of /"
  fi
  if ((failures > before)); then
    echo "--- $alias: standard error"
    cat "$T/$alias.err"
  fi
  if [[ -n $fstype ]]; then fusermount3 -u "$mnt" || fail "$alias: fusermount3 -u $mnt"; fi
}

mount_case e2e-proxied e2e-proxied.invalid
mount_case e2e-jump 127.0.0.1
# sshd -e ends its debug lines in CR LF.
tr -d '\r' <"$T/jump.log" | grep -q "target 127\.0\.0\.1 port $port\$" ||
  fail "e2e-jump: the jump host's log shows no connection forwarded to port $port"
mount_case e2e-command 127.0.0.1
mount_case e2e-keyalias 127.0.0.1
mount_case e2e-token e2e-token.test

((failures)) && exit 1
echo "PASS: mounted through a ProxyCommand, a ProxyJump, beside RemoteCommand and RequestTTY force, with a HostKeyAlias, and with HostName %h.test"
exit 0
