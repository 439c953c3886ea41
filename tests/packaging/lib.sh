# Shared by the packaging tests.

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
  [[ $(id -u) == 0 ]] || skip "needs root for a private mount namespace"
  [[ -d /etc/ssh ]] || skip "/etc/ssh does not exist, so no fixture can be mounted over it"
  unshare --mount --propagation private true 2>/dev/null || skip "cannot create a private mount namespace"
  HOSTMOUNT_TEST_NAMESPACE=1 exec unshare --mount --propagation private bash "$0" "$@"
}
