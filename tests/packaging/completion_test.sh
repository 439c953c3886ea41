#!/bin/bash
# Drives the shell completions with fixture configurations.
#
# Usage: completion_test.sh SOURCE_DIR MODE
#   MODE bash             the bash function on its own
#   MODE bash-completion  the bash function with bash-completion loaded
#   MODE zsh              the alias list of the zsh function
#   MODE side-by-side     bash with bash-completion and zsh on the same
#                         fixtures: the two lists must be the same
#
# Runs in a private mount namespace in which fixtures are bind-mounted over
# /etc/ssh, /etc/hosts and root's home from the user database, and HOME names
# a decoy home; so neither the machine's nor the account's files are read.
# The fixtures hold names that only bash-completion's known-hosts helper
# would offer (known_hosts, /etc/hosts, HostName values), which hostmount
# cannot resolve. Exits 77 (skipped) with the reason when it cannot run.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

src=$1 mode=$2
bash_completion=/usr/share/bash-completion/bash_completion
case $mode in
  bash) ;;
  bash-completion) [[ -r $bash_completion ]] || skip "bash-completion is not installed ($bash_completion)" ;;
  zsh) command -v zsh >/dev/null || skip "zsh is not installed" ;;
  side-by-side)
    [[ -r $bash_completion ]] || skip "bash-completion is not installed ($bash_completion)"
    command -v zsh >/dev/null || skip "zsh is not installed"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
enter_private_etc_ssh "$@"
root_home=$(getent passwd 0 | cut -d: -f6)
[[ -d $root_home ]] || skip "root's home '$root_home' is not a directory to bind a fixture over"

tmp=$(mktemp -d) || exit 1
trap 'umount "$root_home" /etc/hosts /etc/ssh 2>/dev/null; rm -rf "$tmp"' EXIT
chmod 755 "$tmp"
# The fixture home covers root's home, and the checkout may lie below it.
cp "$src/completions/hostmount.bash" "$src/completions/_hostmount" "$tmp/" || exit 1

mkdir -p "$tmp/home/.ssh" "$tmp/etc_ssh" "$tmp/decoy/.ssh"
printf 'Host decoy\n' >"$tmp/decoy/.ssh/config"
printf '127.0.0.1 localhost\n10.1.2.3 vm vm.example.net\n' >"$tmp/hosts"
printf 'Host sys\r\nInclude sys.d/*\r\n' >"$tmp/etc_ssh/ssh_config"
mkdir "$tmp/etc_ssh/sys.d"
printf 'Host sysinc\n' >"$tmp/etc_ssh/sys.d/one"
printf 'sysknown ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n' \
  >"$tmp/etc_ssh/ssh_known_hosts"
mount --bind "$tmp/etc_ssh" /etc/ssh || skip "cannot bind-mount over /etc/ssh"
mount --bind "$tmp/hosts" /etc/hosts || skip "cannot bind-mount over /etc/hosts"
mount --bind "$tmp/home" "$root_home" || skip "cannot bind-mount over $root_home"

# Writes the fixture home: the files given as NAME CONTENT pairs below .ssh,
# after removing the previous ones.
user_files() {
  rm -rf "$tmp/home/.ssh" && mkdir -p "$tmp/home/.ssh" || exit 1
  while (($#)); do
    mkdir -p "$(dirname "$tmp/home/.ssh/$1")" && printf "$2" >"$tmp/home/.ssh/$1" || exit 1
    shift 2
  done
  printf 'known.example.com ssh-ed25519 AAAAC3NzaC1lZDI1NTE5AAAAIOMqqnkVzrm0SdG6UOoqKLsabgH5C9okWi0dh2l9GKJl\n' \
    >"$tmp/home/.ssh/known_hosts"
}

# The main fixture: aliases in a CR LF user file, the files it includes and
# the system file and its include; wildcard and negated patterns, which are
# no alias; lines that hostmount reads differently from ssh: "Host=", dot
# files matched by a wildcard, nested includes, no tilde expansion.
main_fixture() {
  user_files config '# Hosts\r\nHost web web2 db-* !bad\r\n    HostName web1.example.com\r\nHost *.internal ?ops\r\nHost=eq\r\nInclude conf.d/*\r\nInclude ~/.ssh/tilde.conf\r\nInclude inc/*\r\n' \
    conf.d/extra 'Host extra\r\n' \
    tilde.conf 'Host tilde\n' \
    inc/.dot 'Host dot\nInclude nested\n' \
    nested 'Host nested\n'
}
all='dot eq extra nested sys sysinc web web2'

# Runs the bash function with the given words, the last one being completed,
# and prints the offered words sorted, on one line. PRELOAD is a file to
# source first, or empty. Runs as UID (default root) with HOME the decoy.
complete_bash() {
  local preload=$1
  shift
  HOME=$tmp/decoy COMP_KNOWN_HOSTS_WITH_HOSTFILE=1 ${as_uid:+run_as_uid $as_uid} \
    bash --norc --noprofile -c '
      [[ $1 ]] && source "$1"
      source "$2"
      shift 2
      COMP_WORDS=(hostmount "$@")
      COMP_CWORD=$#
      _hostmount
      printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd" "
    ' bash "$preload" "$tmp/hostmount.bash" "$@"
}

# The aliases the zsh function offers, sorted, on one line.
list_zsh() {
  HOME=$tmp/decoy ${as_uid:+run_as_uid $as_uid} zsh -f -c '
    _arguments() { :; }
    source "$1"
    _hostmount_aliases
    print -rl -- $reply | sort | paste -sd" "
  ' zsh "$tmp/_hostmount"
}

failures=0
expect() {
  local want=$1 got=$2 what=$3
  if [[ $got != "$want" ]]; then
    echo "FAIL $what: offered '$got', want '$want'"
    failures=$((failures + 1))
  fi
}

# Fixtures after which hostmount cannot load the configuration, or reads it
# in a way worth pinning: NAME, then the files, then the aliases ("" for
# none) on the next call.
other_fixtures=(
  'a Match line in an included file' "config|Host a\nInclude m\n|m|Host b\nMatch host x\n" ''
  'five levels of includes are read' "config|Host a\nInclude 1\n|1|Include 2\n|2|Include 3\n|3|Include 4\n|4|Include 5\n|5|Host deep\n" 'a deep sys sysinc'
  'an Include five levels down' "config|Host a\nInclude 1\n|1|Include 2\n|2|Include 3\n|3|Include 4\n|4|Include 5\n|5|Include none\n" ''
  'an included directory' "config|Host a\nInclude d\n|d/x|Host b\n" ''
  'an included pattern that matches nothing' "config|Host a\nInclude none*\n" 'a sys sysinc'
  'a tab ends no pattern; a trailing one in Include goes' "config|Host a\tb c\nInclude inc\t\n|inc|Host d\n" 'a\tb c d sys sysinc'
)
# Sets up one of other_fixtures from its "|"-separated file list.
fixture_from() {
  local -a files
  IFS='|' read -ra files <<<"$1"
  user_files "${files[@]}"
}

preload=
[[ $mode == bash-completion || $mode == side-by-side ]] && preload=$bash_completion
# The aliases offered for the first argument, sorted, on one line; side by
# side, the list both shells offer, or both lists when they differ.
offered() {
  local bash_list zsh_list
  case $mode in
    bash | bash-completion) complete_bash "$preload" '' ;;
    zsh) list_zsh ;;
    side-by-side)
      bash_list=$(complete_bash "$preload" '')
      zsh_list=$(list_zsh)
      if [[ $bash_list == "$zsh_list" ]]; then echo "$bash_list"; else echo "bash: $bash_list; zsh: $zsh_list"; fi
      ;;
  esac
}

main_fixture
expect "$all" "$(offered)" "aliases"
for ((i = 0; i < ${#other_fixtures[@]}; i += 3)); do
  fixture_from "${other_fixtures[i + 1]}"
  expect "$(printf "${other_fixtures[i + 2]}")" "$(offered)" "${other_fixtures[i]}"
done
# A uid without an entry in the user database reads HOME's file.
if command -v setpriv >/dev/null; then
  expect "decoy sys sysinc" "$(as_uid=4242 offered)" "a uid without an entry: HOME"
fi

# Where in the command line bash offers what.
if [[ $mode == bash || $mode == bash-completion ]]; then
  main_fixture
  expect "web web2" "$(complete_bash "$preload" w)" "prefix w"
  expect "" "$(complete_bash "$preload" db)" "a wildcard pattern"
  expect "" "$(complete_bash "$preload" v)" "a name of /etc/hosts"
  expect "" "$(complete_bash "$preload" k)" "a known host"
  expect "-e" "$(complete_bash "$preload" -)" "option"
  expect "$all" "$(complete_bash "$preload" -e '')" "alias after -e"
  expect "$all" "$(complete_bash "$preload" -- '')" "alias after --"
  expect "" "$(complete_bash "$preload" -- -)" "no option after --"
  expect "" "$(complete_bash "$preload" web '')" "after the alias"
  expect "" "$(complete_bash "$preload" -e web -)" "option after the alias"
  expect "" "$(complete_bash "$preload" - '')" "after the alias -"
  expect "" "$(complete_bash "$preload" -- web '')" "after -- and the alias"
fi
((failures == 0)) || exit 1
echo "ok: $mode"
