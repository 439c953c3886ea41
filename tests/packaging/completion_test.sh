#!/bin/bash
# Drives the shell completions with fixture configurations.
#
# Usage: completion_test.sh SOURCE_DIR MODE
#   MODE fallback         the bash function on its own
#   MODE bash-completion  the bash function with bash-completion loaded
#   MODE zsh              the alias list of the zsh function
#
# Runs in a private mount namespace with a fixture directory bind-mounted
# over /etc/ssh and HOME set to a fixture home, so that neither the
# machine's nor the account's SSH configuration is read. Exits 77 (skipped)
# with the reason when that cannot be done.
set -uo pipefail
source "$(dirname "$0")/lib.sh"

src=$1 mode=$2
bash_completion=/usr/share/bash-completion/bash_completion
case $mode in
  bash-completion) [[ -r $bash_completion ]] || skip "bash-completion is not installed ($bash_completion)" ;;
  zsh) command -v zsh >/dev/null || skip "zsh is not installed" ;;
esac
enter_private_etc_ssh "$@"

tmp=$(mktemp -d) || exit 1
trap 'umount /etc/ssh 2>/dev/null; rm -rf "$tmp"' EXIT

# Fixture: aliases in the user file, a file it includes, the system file and
# a file that includes; wildcard and negated patterns that are no alias.
mkdir -p "$tmp/home/.ssh/conf.d" "$tmp/etc_ssh/sys.d"
cat >"$tmp/home/.ssh/config" <<'EOF'
# Hosts
Host web web2 db-* !bad
    HostName web1.example.com
Host *.internal ?ops
Include conf.d/*
EOF
printf 'Host extra\r\n' >"$tmp/home/.ssh/conf.d/extra"
printf 'Host sys\nInclude sys.d/*\n' >"$tmp/etc_ssh/ssh_config"
printf 'Host sysinc\n' >"$tmp/etc_ssh/sys.d/one"

# A second home whose files hostmount reads differently from ssh: "Host=",
# dot files matched by a wildcard, nested includes, no tilde expansion.
mkdir -p "$tmp/home2/.ssh/inc"
cat >"$tmp/home2/.ssh/config" <<'EOF'
Host=eq
Include ~/.ssh/tilde.conf
Include inc/*
EOF
printf 'Host tilde\n' >"$tmp/home2/.ssh/tilde.conf"
printf 'Host dot\nInclude nested\n' >"$tmp/home2/.ssh/inc/.dot"
printf 'Host nested\n' >"$tmp/home2/.ssh/nested"

mount --bind "$tmp/etc_ssh" /etc/ssh || skip "cannot bind-mount over /etc/ssh"

# Runs the bash function with the given words, the last one being completed,
# and prints the offered words sorted, on one line.
complete_bash() {
  local home=$1 preload=$2
  shift 2
  HOME=$home COMP_KNOWN_HOSTS_WITH_HOSTFILE= bash --norc --noprofile -c '
    [[ $1 ]] && source "$1"
    source "$2"
    shift 2
    [[ $1 == newhelper ]] && { _comp_compgen_known_hosts() { COMPREPLY=("called: $*"); }; shift; }
    COMP_WORDS=(hostmount "$@")
    COMP_CWORD=$#
    _hostmount
    printf "%s\n" "${COMPREPLY[@]}" | sort -u | paste -sd" "
  ' bash "$preload" "$src/completions/hostmount.bash" "$@"
}

failures=0
expect() {
  local want=$1 got=$2 what=$3
  if [[ $got != "$want" ]]; then
    echo "FAIL $what: offered '$got', want '$want'"
    failures=$((failures + 1))
  fi
}

all='extra sys sysinc web web2'
case $mode in
  fallback | bash-completion)
    preload=
    [[ $mode == bash-completion ]] && preload=$bash_completion
    h=$tmp/home
    expect "$all" "$(complete_bash "$h" "$preload" '')" "first argument"
    expect "web web2" "$(complete_bash "$h" "$preload" w)" "prefix w"
    expect "" "$(complete_bash "$h" "$preload" db)" "wildcard stub db-"
    expect "-e" "$(complete_bash "$h" "$preload" -)" "option"
    expect "$all" "$(complete_bash "$h" "$preload" -e '')" "alias after -e"
    expect "$all" "$(complete_bash "$h" "$preload" -- '')" "alias after --"
    expect "" "$(complete_bash "$h" "$preload" -- -)" "no option after --"
    expect "" "$(complete_bash "$h" "$preload" web '')" "after the alias"
    expect "" "$(complete_bash "$h" "$preload" -e web -)" "option after the alias"
    expect "" "$(complete_bash "$h" "$preload" - '')" "after the alias -"
    expect "" "$(complete_bash "$h" "$preload" -- web '')" "after -- and the alias"
    if [[ $mode == fallback ]]; then
      expect "dot eq nested sys sysinc" "$(complete_bash "$tmp/home2" '' '')" "includes read as hostmount reads them"
    else
      expect "called: -a -- w" "$(complete_bash "$h" "$preload" newhelper w)" "newer bash-completion's helper"
    fi
    ;;
  zsh)
    list_zsh() {
      HOME=$1 zsh -f -c '
        _arguments() { :; }
        source "$1"
        _hostmount_aliases
        print -rl -- $reply | sort | paste -sd" "
      ' zsh "$src/completions/_hostmount"
    }
    expect "$all" "$(list_zsh "$tmp/home")" "aliases"
    expect "dot eq nested sys sysinc" "$(list_zsh "$tmp/home2")" "includes read as hostmount reads them"
    ;;
  *) echo "unknown mode $mode"; exit 2 ;;
esac
((failures == 0)) || exit 1
echo "ok: $mode"
