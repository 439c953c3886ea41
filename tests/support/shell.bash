# Shared by the shell tests (tests/packaging, tests/e2e). Sourced, not run.

source "${BASH_SOURCE[0]%/*}/../../tools/private_namespace.bash"

# Ends the test as skipped (CTest's SKIP_RETURN_CODE) with the reason.
skip() {
  echo "skipped: $*"
  exit 77
}

# Re-runs the calling script, with the same arguments, in a private mount
# namespace, so that it can bind-mount fixtures over system directories.
# Returns at once when already inside one.
enter_private_etc_ssh() {
  [[ ${HOSTMOUNT_TEST_NAMESPACE-} == 1 ]] && return 0
  [[ -d /etc/ssh ]] || skip "/etc/ssh does not exist, so no fixture can be mounted over it"
  local why
  why=$(private_namespace_unavailable)
  [[ -z $why ]] || skip "$why"
  HOSTMOUNT_TEST_NAMESPACE=1 private_namespace "$0" "$@"
  exit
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
