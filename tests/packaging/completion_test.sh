#!/bin/bash
# Drives the shell completions with fixture configurations, through the
# built hostmount-check, which both call for the aliases.
#
# Usage: completion_test.sh SOURCE_DIR MODE HOSTMOUNT_CHECK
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
# cannot resolve, and aliases that hostmount stops for. Exits 77 (skipped)
# with the reason when it cannot run.
set -uo pipefail
source "$(dirname "$0")/../support/shell.bash"

src=$1 mode=$2 check=$3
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
mkdir "$tmp/bin" && cp "$check" "$tmp/bin/hostmount-check" || exit 1
chmod 755 "$tmp/bin"
path=$tmp/bin:/usr/bin:/bin

mkdir -p "$tmp/home/.ssh" "$tmp/etc_ssh" "$tmp/decoy/.ssh"
printf 'Host decoy\n  HostName decoy.example.com\n  User u\n' >"$tmp/decoy/.ssh/config"
printf '127.0.0.1 localhost\n10.1.2.3 vm vm.example.net\n' >"$tmp/hosts"
printf 'Include sys.d/*\r\nHost sys\r\n  HostName sys.example.com\r\n  User root\r\n' >"$tmp/etc_ssh/ssh_config"
mkdir "$tmp/etc_ssh/sys.d" "$tmp/etc_ssh/extra.d"
printf 'Host sysinc\n  HostName inc.example.com\n  User root\n' >"$tmp/etc_ssh/sys.d/one"
# Included from the user file by an uncleaned path: a system file all the
# same, whose relative includes are below /etc/ssh.
printf 'Include extra.d/*\n' >"$tmp/etc_ssh/extra.conf"
printf 'Host sysextra\n  HostName extra.example.com\n  User root\n' >"$tmp/etc_ssh/extra.d/one"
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

# The main fixture: of the names on its Host lines only git-lab, local,
# realhost, web and the system files' sys, sysinc and sysextra resolve. ci
# and git-lab are in a file included in the section for git-*, which is
# read for every alias but searched only for git-*; db, db-replica and
# nouser have no User, ci no HostName either; "*.internal" and "!bad" are
# patterns. The user file is CR LF; userextra is in the file that
# "Include /etc//ssh/extra.conf" would name if that path were no system
# file's.
main_fixture() {
  user_files config '# Hosts\r\nInclude /etc//ssh/extra.conf\r\nHost git-*\r\n    User git\r\nInclude conf.d/*.conf\r\nHost db db-replica\r\n    HostName db.example.com\r\nHost nouser\r\n    HostName nouser.example.com\r\nHost web realhost *.internal !bad\r\n    HostName web1.example.com\r\n    User alice\r\n    IdentityFile ~/.ssh/id_ed25519\r\nHost=local\r\n    HostName 127.0.0.1\r\n    User me\r\n' \
    conf.d/ci.conf 'Host ci\n    HostName ci.example.com\n    User ci\n' \
    conf.d/git-lab.conf 'Host git-lab\n    HostName gitlab.example.com\n' \
    extra.d/one 'Host userextra\n    HostName extra.example.com\n    User u\n'
}
all='git-lab local realhost sys sysextra sysinc web'

# Runs the bash function with the given words, the last one being completed,
# and prints the offered words sorted, on one line. PRELOAD is a file to
# source first, or empty. Runs as UID (default root) with HOME the decoy
# (or HOME_ENV), in the directory $tmp.
complete_bash() {
  local preload=$1
  shift
  cd "$tmp" && HOME=${HOME_ENV:-$tmp/decoy} PATH=${as_path-$path} COMP_KNOWN_HOSTS_WITH_HOSTFILE=1 ${as_uid:+run_as_uid $as_uid} \
    bash --norc --noprofile -c '
      [[ $1 ]] && source "$1"
      source "$2"
      shift 2
      [[ ${bash_shopt-} ]] && shopt -s "$bash_shopt"
      [[ ${bash_set-} ]] && set "$bash_set"
      COMP_WORDS=(hostmount "$@")
      COMP_CWORD=$#
      _hostmount
      printf "%s\n" "${COMPREPLY[@]}" | sort | paste -sd" "
    ' bash "$preload" "$tmp/hostmount.bash" "$@"
}

# The aliases the zsh function offers, sorted, on one line.
list_zsh() {
  cd "$tmp" && HOME=${HOME_ENV:-$tmp/decoy} PATH=${as_path-$path} ${as_uid:+run_as_uid $as_uid} zsh -f -c '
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

# Fixtures after which hostmount cannot load the configuration: NAME, then
# the files, then the aliases ("" for none) on the next call.
other_fixtures=(
  'a Match line in an included file' "config|Host a\n  HostName a\n  User u\nInclude m\n|m|Host b\nMatch host x\n" ''
  'an included directory' "config|Host a\n  HostName a\n  User u\nInclude d\n|d/x|Host b\n" ''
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
# Without hostmount-check on PATH there is nothing to offer.
main_fixture
expect "" "$(as_path=/usr/bin:/bin offered)" "no hostmount-check on PATH"
# A uid without an entry in the user database reads HOME's file.
if command -v setpriv >/dev/null; then
  expect "decoy sys sysinc" "$(as_uid=4242 offered)" "a uid without an entry: HOME"
  # A relative home names no user file, not even one below the working
  # directory.
  expect "sys sysinc" "$(as_uid=4242 HOME_ENV=decoy offered)" "a uid without an entry: relative HOME"
fi

# Where in the command line bash offers what.
if [[ $mode == bash || $mode == bash-completion ]]; then
  main_fixture
  expect "web" "$(complete_bash "$preload" w)" "prefix w"
  expect "" "$(complete_bash "$preload" W)" "prefix W"
  expect "web" "$(bash_shopt=nocasematch complete_bash "$preload" W)" "prefix W under nocasematch"
  expect "sys sysextra sysinc" "$(complete_bash "$preload" sys)" "prefix sys"
  expect "" "$(complete_bash "$preload" db)" "an alias without User"
  expect "" "$(complete_bash "$preload" '*')" "a wildcard pattern"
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
  # The listing goes through a temporary file that is gone once TAB is
  # done; where none can be made, through a pipe, with the same words.
  mkdir "$tmp/tmpdir"
  expect "$all" "$(TMPDIR=$tmp/tmpdir complete_bash "$preload" '')" "aliases through a temporary file"
  expect "" "$(ls -A "$tmp/tmpdir")" "no temporary file left"
  expect "$all" "$(TMPDIR=$tmp/none complete_bash "$preload" '')" "aliases where no temporary file can be made"
  expect "web" "$(TMPDIR=$tmp/none complete_bash "$preload" w)" "prefix w where no temporary file can be made"
  # noclobber (set -C) neither stops the temporary file nor says anything.
  expect "$all" "$(TMPDIR=$tmp/tmpdir bash_set=-C complete_bash "$preload" '' 2>&1)" "aliases under noclobber"
  expect "" "$(ls -A "$tmp/tmpdir")" "no temporary file left under noclobber"
  # The shell makes the file itself where bash has SRANDOM, and mktemp does
  # otherwise: either way it is the user's alone while it exists, and the
  # umask and noclobber are as they were. The rm that removes it records its
  # mode.
  mkdir "$tmp/rmbin"
  printf '#!/bin/sh\nstat -c %%a -- "$3" >>"$0.modes"\nexec /bin/rm "$@"\n' >"$tmp/rmbin/rm"
  chmod 755 "$tmp/rmbin/rm"
  for srandom in kept unset; do
    rm -f "$tmp/rmbin/rm.modes"
    got=$(cd "$tmp" && HOME=$tmp/decoy PATH=$tmp/rmbin:$path TMPDIR=$tmp/tmpdir bash --norc --noprofile -c '
        [[ $1 ]] && source "$1"
        source "$2"
        [[ $3 == unset ]] && unset SRANDOM
        umask 0002
        COMP_WORDS=(hostmount "")
        COMP_CWORD=1
        _hostmount
        [[ -o noclobber ]] && noclobber=on || noclobber=off
        echo "${#COMPREPLY[@]} $(umask) $noclobber"
      ' bash "$preload" "$tmp/hostmount.bash" "$srandom" 2>&1)
    expect "7 0002 off" "$got" "aliases, umask and noclobber after TAB, SRANDOM $srandom"
    expect "600" "$(cat "$tmp/rmbin/rm.modes" 2>&1)" "the temporary file's mode, SRANDOM $srandom"
    expect "" "$(ls -A "$tmp/tmpdir")" "no temporary file left, SRANDOM $srandom"
  done
fi
# Hostile aliases: each one word that reaches hostmount unchanged, with
# nothing in it expanded, run or globbed. As printf formats, with the prefix
# typed before TAB (quoted where the shell would take it as special); all
# resolve through the "Host *" section.
hostile=(
  'k;touch${IFS}pwned' k
  'z$(touch${IFS}pwned)' z
  'b`touch${IFS}pwned`' b
  'x>file' x
  '~root' '\~'
  '{p,q}' '\{'
  '[ab]c' '\['
  'q\047s"d\\\\' q
  't\tb\033c' t
  'c\351f' c
)
hostile_fixture() {
  local config='' i
  for ((i = 0; i < ${#hostile[@]}; i += 2)); do config+="Host ${hostile[i]//%/%%}\n"; done
  user_files config "${config}Host -dash\nHost *\n  HostName h\n  User u\n"
}
mkdir -p "$tmp/run" && chmod 777 "$tmp/run"

# Completes "COMMAND WORDS..." in bash, then runs the line with what was
# offered in place of the last word, as Enter would, with COMMAND a
# function that writes its last argument to $tmp/run/got. Prints what was
# offered when it is not exactly one word.
inserted_bash() {
  local command=$1
  shift
  rm -f "$tmp/run/got" "$tmp/run"/pwned "$tmp/run"/file
  cd "$tmp/run" && HOME=$tmp/decoy PATH=$path bash --norc --noprofile -c '
      [[ $1 ]] && source "$1"
      source "$2"
      command=$3
      shift 3
      COMP_WORDS=("$command" "$@")
      COMP_CWORD=$#
      COMP_LINE="$command $*"
      COMP_POINT=${#COMP_LINE}
      "$(complete -p "$command" | sed "s/.*-F \([^ ]*\) .*/\1/")"
      if ((${#COMPREPLY[@]} != 1)); then echo "offered ${#COMPREPLY[@]}: ${COMPREPLY[*]}"; exit 0; fi
      eval "$command() { printf %s \"\${@: -1}\" >got; }"
      eval "$command ${*:1:$#-1} ${COMPREPLY[0]}"
    ' bash "$preload" "$tmp/hostmount.bash" "$command" "$@"
}

# The same in an interactive zsh with compinit, driven through a pseudo
# terminal: the words, TAB, Enter.
inserted_zsh() {
  local command=$1
  shift
  rm -f "$tmp/run/got" "$tmp/run"/pwned "$tmp/run"/file
  mkdir -p "$tmp/fpath" && cp "$tmp/_hostmount" "$tmp/fpath/"
  cat >"$tmp/drive.zsh" <<'DRIVE'
zmodload zsh/zpty || exit 1
zpty z 'PS1="> " zsh -f -i'
zpty -w z "fpath=($1 \$fpath); autoload -Uz compinit; compinit -u -D; $2() { print -rn -- \${@[-1]} >got; }"
# Ready once the line above has run: the echo of the command holds no "ok2".
zpty -w z 'print ok$((1+1))'
zpty -r -m z output '*ok2*' || exit 1
zpty -w z "$2 $3"$'\t'
zpty -w z 'print done$((1+1))'
zpty -r -m z output '*done2*' || exit 1
zpty -w z 'exit'
zpty -d z
DRIVE
  (cd "$tmp/run" && HOME=$tmp/decoy PATH=$path zsh -f "$tmp/drive.zsh" "$tmp/fpath" "$command" "$*")
  [[ -e $tmp/run/got ]] || echo "nothing inserted"
}

# Checks each hostile alias with the function that completes in this mode.
check_hostile() {
  local inserted=$1 command=$2 i want
  for ((i = 0; i < ${#hostile[@]}; i += 2)); do
    printf -v want "${hostile[i]}"
    local out
    out=$($inserted "$command" "${hostile[i + 1]}")
    if [[ $out || ! -e $tmp/run/got ]] || ! printf %s "$want" | cmp -s - "$tmp/run/got"; then
      echo "FAIL $inserted $command: ${hostile[i]}: $out, got '$(cat -v "$tmp/run/got" 2>/dev/null)'"
      failures=$((failures + 1))
    fi
    if [[ -e $tmp/run/pwned || -e $tmp/run/file ]]; then
      echo "FAIL $inserted $command: ${hostile[i]} ran or redirected something"
      failures=$((failures + 1))
    fi
  done
  # An alias that begins with "-" comes only after "--".
  out=$($inserted "$command" -d)
  if [[ $(cat "$tmp/run/got" 2>/dev/null) == -dash ]]; then
    echo "FAIL $inserted $command: -dash offered without --"
    failures=$((failures + 1))
  fi
  out=$($inserted "$command" -- -d)
  if [[ $out ]] || ! printf %s -dash | cmp -s - "$tmp/run/got"; then
    echo "FAIL $inserted $command: -dash after --: $out"
    failures=$((failures + 1))
  fi
}

hostile_fixture
# With nothing typed, all but the alias that begins with "-", each quoted as
# printf %q quotes it.
if [[ $mode == bash || $mode == bash-completion ]]; then
  quoted=(sys sysinc)
  for ((i = 0; i < ${#hostile[@]}; i += 2)); do
    printf -v want "${hostile[i]}"
    printf -v 'quoted[i / 2 + 2]' %q "$want"
  done
  expect "$(printf '%s\n' "${quoted[@]}" | sort | paste -sd' ')" "$(complete_bash "$preload" '')" \
    "hostile aliases with nothing typed"
  expect "$(printf '%s\n' "${quoted[@]}" | sort | paste -sd' ')" "$(TMPDIR=$tmp/none complete_bash "$preload" '')" \
    "hostile aliases with nothing typed, where no temporary file can be made"
fi
case $mode in
  bash | bash-completion)
    check_hostile inserted_bash hostmount
    check_hostile inserted_bash hostmount-check
    ;;
  zsh)
    check_hostile inserted_zsh hostmount
    check_hostile inserted_zsh hostmount-check
    ;;
esac

# The completions read the listing byte for byte; at a terminal it comes
# escaped.
if [[ $mode == bash ]] && command -v script >/dev/null; then
  user_files config 'Host a\033]0;x\007b c\342\200\256d\nHost *\n  HostName h\n  User u\n'
  got=$(cd "$tmp" && HOME=$tmp/decoy PATH=$path script -qec hostmount-check /dev/null | tr -d '\r' | head -2)
  expect $'"a\\x1b]0;x\\ab"\n"c\\u202ed"' "$got" "the listing at a terminal"
  got=$(cd "$tmp" && HOME=$tmp/decoy PATH=$path hostmount-check | head -2 | od -An -c | tr -s ' ')
  expect "$(printf 'a\033]0;x\007b\nc\342\200\256d\n' | od -An -c | tr -s ' ')" "$got" "the listing into a pipe"
fi
((failures == 0)) || exit 1
echo "ok: $mode"
