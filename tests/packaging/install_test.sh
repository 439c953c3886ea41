#!/bin/bash
# Installs the build tree into a DESTDIR and checks the list of files.
# Usage: install_test.sh BUILD_DIR PREFIX ZSH_COMPLETION_DIR
set -uo pipefail
source "$(dirname "$0")/../support/shell.bash"

build=$1 prefix=$2 zsh_dir=$3
tmp=$(mktemp -d) || exit 1
trap 'rm -rf "$tmp"' EXIT

DESTDIR=$tmp/root cmake --install "$build" >"$tmp/log" 2>&1 || { cat "$tmp/log"; exit 1; }

gz=.gz
command -v gzip >/dev/null || gz=
want=$(printf '%s\n' "$prefix/bin/hostmount" "$prefix/bin/hostmount-check" "$prefix/share/man/man1/hostmount.1$gz" \
  "$prefix/share/man/man1/hostmount-check.1$gz" \
  "$prefix/share/doc/hostmount/copyright" "$prefix/share/doc/hostmount/changelog$gz" \
  "$prefix/share/bash-completion/completions/hostmount" "$prefix/share/bash-completion/completions/hostmount-check" \
  "$prefix/$zsh_dir/_hostmount" | sort)
got=$(cd "$tmp/root" && find . ! -type d | sed 's|^\.||' | sort)
if [[ $got != "$want" ]]; then
  echo "installed files:"; echo "$got"; echo "expected:"; echo "$want"
  exit 1
fi
for bin in hostmount hostmount-check; do
  [[ -x $tmp/root$prefix/bin/$bin ]] || { echo "$bin is not executable"; exit 1; }
done
echo "ok: $(echo "$got" | wc -l) files"
