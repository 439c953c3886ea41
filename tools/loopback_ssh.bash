# A throwaway OpenSSH server on 127.0.0.1, and an ssh client set-up that
# reaches it through an alias, for tools/demo and the end-to-end tests
# tests/e2e/sshfs_mount.sh and sshfs_alias.sh. Sourced, not run. Several
# servers may run at once (a jump host and the one behind it).
#
# The server serves this same machine. Everything goes below one temporary
# directory and is meant for a private mount namespace: loopback_private_dirs
# binds directories of it over the home and /etc/ssh, so neither the
# account's ~/.ssh nor the machine's /etc/ssh is read or written.

source "${BASH_SOURCE[0]%/*}/private_namespace.bash"

# The commands it takes, as COMMAND:PACKAGE.
loopback_commands=(sshd:openssh-server ssh:openssh-client ssh-keygen:openssh-client sshfs:sshfs
  fusermount3:fuse3 findmnt:util-linux unshare:util-linux timeout:coreutils)
loopback_sftp_server=/usr/lib/openssh/sftp-server

# The pid and port of the server started last, and the pids of all that run.
loopback_sshd_pid=
loopback_port=
loopback_sshd_pids=()

# Prints why a loopback sshd and an sshfs mount cannot be made here, or
# nothing when they can.
loopback_unavailable() {
  local need
  # sshd sets the groups of the login (setgroups(2)), which no user
  # namespace of a plain user allows; so it takes the machine's root.
  if [[ $(id -u) != 0 ]]; then
    echo "needs root: sshd sets the login's groups, which a user namespace does not allow (running as uid $(id -u))"
    return
  fi
  for need in "${loopback_commands[@]}"; do
    PATH=$PATH:/usr/sbin:/sbin command -v "${need%%:*}" >/dev/null ||
      { echo "${need%%:*} is missing (package ${need#*:})"; return; }
  done
  [[ -x $loopback_sftp_server ]] || { echo "$loopback_sftp_server is missing (package openssh-sftp-server)"; return; }
  [[ -c /dev/fuse ]] || { echo "no /dev/fuse on this machine"; return; }
  local home
  home=$(getent passwd 0 | cut -d: -f6)
  [[ -d $home ]] || { echo "root's home '$home' is not a directory to bind a temporary one over"; return; }
  private_namespace_unavailable --pid
}

# Runs SCRIPT again in private mount and pid namespaces, where every
# process left goes with them (sshd and the sshfs daemon included), as
# "SCRIPT --inner COPY T": T is a new temporary directory named after NAME,
# and COPY a copy of the binary BIN in it, since the fixture home may cover
# the build tree. Exits with the script's status once T is removed (kept
# with HOSTMOUNT_KEEP_TMP); the namespace is gone by then, and with it every
# mount made inside it. The sshfs daemon, orphaned when it daemonizes, is
# reaped by the script's shell in the pid namespace.
loopback_rerun_private() {
  local script=$1 bin=$2 name=$3 tmp rc
  tmp=$(mktemp -d "/tmp/$name-XXXXXX") || exit 1
  chmod 755 "$tmp"
  cp "$bin" "$tmp/hostmount" || exit 1
  private_namespace --pid "$script" --inner "$tmp/hostmount" "$tmp"
  rc=$?
  [[ -n ${HOSTMOUNT_KEEP_TMP:-} ]] && echo "kept $tmp" || rm -rf --one-file-system "$tmp"
  exit $rc
}

# Binds T/home over HOME and T/etc_ssh over /etc/ssh, and puts an empty /run
# in place for sshd's privilege-separation directory, so that nothing is
# created outside T. Inside the namespace only.
loopback_private_dirs() {
  local T=$1 home=$2
  mkdir -p "$T/home/.ssh" "$T/etc_ssh" "$T/sshd" &&
    chmod 700 "$T/home/.ssh" &&
    mount --bind "$T/home" "$home" &&
    mount --bind "$T/etc_ssh" /etc/ssh &&
    mount -t tmpfs -o mode=755 tmpfs /run &&
    mkdir -m 755 /run/sshd
}

# Makes a host key for a server NAME (default sshd) and, once, a client key
# HOME/.ssh/id_ALIAS, and starts that server on a free high port of
# 127.0.0.1 that lets root in with the key alone. Sets loopback_sshd_pid and
# loopback_port; its files go to T/NAME, its log to T/NAME.log, at log level
# LEVEL (default INFO; DEBUG1 names each forwarded connection).
loopback_sshd_start() {
  local T=$1 home=$2 alias=$3 name=${4:-sshd} level=${5:-INFO} port pid
  mkdir -p "$T/$name" &&
    ssh-keygen -q -t ed25519 -N '' -C "$alias-$name" -f "$T/$name/host_key" || return 1
  if [[ ! -e $home/.ssh/id_$alias ]]; then
    ssh-keygen -q -t ed25519 -N '' -C "$alias-user" -f "$home/.ssh/id_$alias" || return 1
  fi
  cp "$home/.ssh/id_$alias.pub" "$T/$name/authorized_keys" || return 1
  # A random port, again when it is taken.
  for _ in 1 2 3 4 5 6 7 8; do
    port=$((20000 + (RANDOM * 32768 + RANDOM) % 40000))
    cat >"$T/$name/sshd_config" <<EOF
ListenAddress 127.0.0.1
Port $port
HostKey $T/$name/host_key
PidFile none
AuthorizedKeysFile $T/$name/authorized_keys
StrictModes no
PermitRootLogin prohibit-password
PasswordAuthentication no
KbdInteractiveAuthentication no
UsePAM no
LogLevel $level
Subsystem sftp $loopback_sftp_server
EOF
    : >"$T/$name.log"
    "$(PATH=$PATH:/usr/sbin:/sbin command -v sshd)" -D -e -f "$T/$name/sshd_config" 2>>"$T/$name.log" </dev/null &
    pid=$!
    for _ in $(seq 100); do
      if grep -q "Server listening on 127.0.0.1 port $port" "$T/$name.log"; then
        loopback_sshd_pid=$pid
        loopback_port=$port
        loopback_sshd_pids+=("$pid")
        return 0
      fi
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.05
    done
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  echo "sshd did not start; its last log:"
  cat "$T/$name.log"
  return 1
}

# Stops every server that loopback_sshd_start started, by its pid.
loopback_sshd_stop() {
  local pid
  for pid in "${loopback_sshd_pids[@]}"; do
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  loopback_sshd_pids=()
  loopback_sshd_pid=
}

# Prints the known-hosts line that names server NAME's (default sshd) host
# key HOST: "[127.0.0.1]:PORT" as ssh looks it up, or a HostKeyAlias.
loopback_known_host() {
  local T=$1 host=$2 name=${3:-sshd}
  echo "$host $(cut -d' ' -f1,2 "$T/$name/host_key.pub")"
}

# Writes the alias into HOME/.ssh/config as a user would: its section names
# the server, the key and a known-hosts file of its own that holds the
# server's key (HOME/.ssh/known_hosts_ALIAS), and has ssh check that key and
# never ask, so that no prompt can ever wait for an answer.
loopback_client_config() {
  local T=$1 home=$2 alias=$3
  loopback_known_host "$T" "[127.0.0.1]:$loopback_port" >"$home/.ssh/known_hosts_$alias" &&
    cat >"$home/.ssh/config" <<EOF
Host $alias
    HostName 127.0.0.1
    Port $loopback_port
    User root
    IdentityFile ~/.ssh/id_$alias
    UserKnownHostsFile ~/.ssh/known_hosts_$alias
    StrictHostKeyChecking yes
    BatchMode yes
EOF
}
