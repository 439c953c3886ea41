# Private namespaces for scripts that mount: every mount made inside goes
# with the namespace, and none reaches the machine's mount table. Sourced,
# not run; tools/loopback_ssh.bash (for tools/demo and the end-to-end tests)
# and the packaging tests use it.

# The unshare command line: a private mount namespace, with --pid also a
# pid namespace whose processes all end with it (also when unshare itself
# is killed). A plain user gets them inside a user namespace in which it is
# root.
private_namespace_command() {
  private_namespace_argv=(unshare)
  [[ $(id -u) == 0 ]] || private_namespace_argv+=(--user --map-root-user)
  private_namespace_argv+=(--mount --propagation private)
  [[ ${1-} == --pid ]] && private_namespace_argv+=(--pid --fork --kill-child --mount-proc)
  return 0
}

# Prints why the namespaces ([--pid]) cannot be made here, or nothing.
private_namespace_unavailable() {
  local private_namespace_argv
  private_namespace_command "$@"
  "${private_namespace_argv[@]}" true 2>/dev/null ||
    echo "cannot create private namespaces here (${private_namespace_argv[*]} failed)"
}

# Runs "$BASH ARGS..." in the namespaces; with --pid first, in a pid
# namespace too. Returns its status.
private_namespace() {
  local private_namespace_argv pid=
  [[ ${1-} == --pid ]] && pid=$1 && shift
  private_namespace_command $pid
  "${private_namespace_argv[@]}" "$BASH" "$@"
}
