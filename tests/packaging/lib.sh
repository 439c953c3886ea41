# Shared by the packaging tests.

# Ends the test as skipped (CTest's SKIP_RETURN_CODE) with the reason.
skip() {
  echo "skipped: $*"
  exit 77
}

# Re-runs the calling script, with the same arguments, in a private mount
# namespace, so that it can bind-mount fixtures over system directories. A
# plain user gets it with a user namespace in which it is root. Returns at
# once when already inside one.
enter_private_etc_ssh() {
  [[ ${HOSTMOUNT_TEST_NAMESPACE-} == 1 ]] && return 0
  [[ -d /etc/ssh ]] || skip "/etc/ssh does not exist, so no fixture can be mounted over it"
  local namespaces=(unshare --mount --propagation private)
  [[ $(id -u) == 0 ]] || namespaces=(unshare --user --map-root-user --mount --propagation private)
  "${namespaces[@]}" true 2>/dev/null || skip "cannot create a private mount namespace (${namespaces[*]} failed)"
  HOSTMOUNT_TEST_NAMESPACE=1 exec "${namespaces[@]}" bash "$0" "$@"
}

# Runs a command as uid and gid UID without groups or privileges: through
# setpriv where UID exists, as for the machine's root; else in a nested user
# namespace that maps the current root to UID (inside the user namespace of
# a plain user, where no other uid exists).
run_as_uid() {
  local uid=$1
  shift
  if setpriv --reuid="$uid" --regid="$uid" --clear-groups true 2>/dev/null; then
    setpriv --reuid="$uid" --regid="$uid" --clear-groups "$@"
  else
    unshare --user --map-user="$uid" --map-group="$uid" "$@"
  fi
}
