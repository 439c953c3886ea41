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
# the alias's sections finds them. These name no IdentityFile, so that ssh
# logs in with its own default key ~/.ssh/id_ed25519:
#   dk            no agent
#   dk-agent      IdentitiesOnly yes, the key also in an agent
#   w+1, wé       HostName *.invalid, reached only through their own
#                 ProxyCommand, which ssh finds for these names alone
#   sn            StdinNull yes, which an SFTP session cannot have
# and dk-named writes IdentityFile ~/.ssh/id_ed25519 in its section.
# Each of these is first logged in to with `ssh ALIAS true`.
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

agent_pid=
cleanup() {
  local mnt log
  [[ -n $agent_pid ]] && kill -TERM "$agent_pid" 2>/dev/null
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
  loopback_known_host "$T" "[plus.invalid]:$port"
  loopback_known_host "$T" "[accent.invalid]:$port"
} >"$home/.ssh/known_hosts_e2e" || exit 1
# ssh's own default key, which the server lets in as well.
ssh-keygen -q -t ed25519 -N '' -C default-key -f "$home/.ssh/id_ed25519" &&
  cat "$home/.ssh/id_ed25519.pub" >>"$T/sshd/authorized_keys" || exit 1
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

Host dk-agent
    HostName 127.0.0.1
    IdentitiesOnly yes

Host dk-named
    HostName 127.0.0.1
    IdentityFile ~/.ssh/id_ed25519

Host w+1
    HostName plus.invalid
    ProxyCommand socat - TCP:127.0.0.1:%p

Host wé
    HostName accent.invalid
    ProxyCommand socat - TCP:127.0.0.1:%p

Host sn
    StdinNull yes

Host dk sn
    HostName 127.0.0.1

Host e2e-*
    IdentityFile ~/.ssh/id_e2e

Host e2e-* dk* w+1 wé sn
    Port $port
    User root
    UserKnownHostsFile ~/.ssh/known_hosts_e2e
    StrictHostKeyChecking yes
    BatchMode yes
EOF

# mount_case ALIAS HOSTNAME [IFILE]: the tool mounts ALIAS with status 0
# and the report for HOSTNAME and IFILE (default ~/.ssh/id_e2e), the mount
# shows this namespace's root, and it goes again. The tool's output goes to
# files: the sshfs daemon it leaves behind inherits its standard output and
# error. The environment is HOME, PATH and what case_env holds.
case_env=()
mount_case() {
  local alias=$1 host=$2 ifile=${3:-'~/.ssh/id_e2e'} mnt=$home/Servers/$2 status want fstype before=$failures
  mounts+=("$mnt")
  timeout -k 5 60 env -i HOME="$home" PATH="$PATH" "${case_env[@]}" "$bin" "$alias" >"$T/$alias.out" 2>"$T/$alias.err"
  status=$?
  want=$(printf 'Hostname:\t %s\nUser:\t\t root\nPort:\t\t %s\nIfile:\t\t %s\nMount:\t\t %s\n---' \
    "$host" "$port" "$ifile" "$mnt")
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

# ssh_case ALIAS: `ssh ALIAS true` logs in, in the environment of mount_case.
ssh_case() {
  timeout -k 5 30 env -i HOME="$home" PATH="$PATH" "${case_env[@]}" ssh "$1" true </dev/null >"$T/$1.ssh" 2>&1 ||
    fail "$1: ssh $1 true does not log in: $(cat "$T/$1.ssh")"
}

for alias in dk w+1 wé sn; do ssh_case "$alias"; done
mount_case dk 127.0.0.1 '~/.ssh/identity'
mount_case w+1 plus.invalid '~/.ssh/identity'
mount_case wé accent.invalid '~/.ssh/identity'
mount_case sn 127.0.0.1 '~/.ssh/identity'
ssh_case dk-named
mount_case dk-named 127.0.0.1 '~/.ssh/id_ed25519'

# The key in an agent as well, for IdentitiesOnly.
eval "$(ssh-agent -s -a "$T/agent.sock")" >/dev/null && agent_pid=$SSH_AGENT_PID &&
  SSH_AUTH_SOCK=$T/agent.sock ssh-add -q "$home/.ssh/id_ed25519" 2>/dev/null || fail "ssh-agent: the key is not added"
case_env=("SSH_AUTH_SOCK=$T/agent.sock")
ssh_case dk-agent
mount_case dk-agent 127.0.0.1 '~/.ssh/identity'
case_env=()

((failures)) && exit 1
echo "PASS: mounted through a ProxyCommand, a ProxyJump, beside RemoteCommand and RequestTTY force, with a HostKeyAlias, and with HostName %h.test"
echo "PASS: mounted with ssh's default key, without an agent and with IdentitiesOnly and an agent, with it named, for w+1 and wé through their own ProxyCommand, and beside StdinNull yes"
exit 0
