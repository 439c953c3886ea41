# bash completion for hostmount and hostmount-check        -*- shell-script -*-
#
# Offers the SSH host aliases for the first argument that is not an option,
# and -e while options may still come (hostmount only). Installed as
# "hostmount" in bash-completion's completions directory, or sourced
# directly.
#
# The aliases are those that hostmount-check lists: the names on the Host
# lines of the files hostmount reads for which hostmount would print its
# report, found by hostmount's own reader. Nothing else is offered:
# hostmount resolves no name from known_hosts or /etc/hosts, so
# bash-completion's known-hosts helper is not used. The zsh completion
# (_hostmount) offers the same list.
#
# Each alias is offered quoted (printf %q), so that the shell hands it to
# hostmount unchanged: nothing in it is expanded, run or globbed. The
# listing is asked only for the aliases that begin with the word typed, and
# a list that needs no quoting is offered as it comes. An alias
# that begins with "-" would be read as an option, so it is offered only
# after "--".

# Adds to COMPREPLY the aliases that begin with $1 as typed or as quoted;
# with $2 set, also those that begin with "-".
_hostmount_aliases()
{
    local cur=$1 dashes=$2 prefix= tmp= out= in= status host quoted
    local -a hosts
    # The listing keeps the aliases that begin with the word's leading
    # characters that printf %q leaves as they are: an alias whose quoted
    # form begins with the word begins with them too. Under nocasematch the
    # word matches more, so all are listed.
    shopt -q nocasematch || prefix=${cur%%[!A-Za-z0-9%+./:=@_-]*}
    # The listing goes to a file, removed as soon as it is open: bash reads a
    # file in blocks but a pipe a byte at a time, and builds COMPREPLY from
    # a file in a quarter of the time it takes to split a string. rm runs
    # beside the listing, and -plain has the listing tell whether any alias
    # needs quoting: every program started costs the shell a fork.
    if _hostmount_open_file 2>/dev/null; then
        command rm -f -- "$tmp" | command hostmount-check -list -plain -- "$prefix" >&"$out" 2>/dev/null
        status=${PIPESTATUS[1]}
        exec {out}>&-
        # When each alias begins with the word as typed and none needs
        # quoting or is kept out for its "-", they are offered as they are:
        # quoting them one by one takes seconds for a hundred thousand.
        if [[ $cur == "$prefix" ]] && ((status == 0)); then
            mapfile -t -u "$in" COMPREPLY
        else
            mapfile -t -u "$in" hosts
        fi
        exec {in}<&-
    else
        # No file can be made: the listing is read from a pipe, and split at
        # line feeds only.
        local - IFS=$'\n'
        set -f
        hosts=($(command hostmount-check -list -- "$prefix" 2>/dev/null))
    fi
    for host in "${hosts[@]}"; do
        [[ $host == -* && ! $dashes ]] && continue
        printf -v quoted %q "$host"
        [[ $host == "$cur"* || $quoted == "$cur"* ]] && COMPREPLY+=("$quoted")
    done
}

# Makes the temporary file $tmp, private to the user, and opens it for
# writing on $out and for reading on $in. The shell makes it itself where
# it can, as mktemp would: named by two draws of SRANDOM (bash 5.1 and
# later), under noclobber, which opens only a file it creates, and with the
# umask 077 for that moment. Otherwise mktemp makes it.
_hostmount_open_file()
{
    local first=${SRANDOM-} second=${SRANDOM-} umask_was made
    if [[ $first != "$second" ]] && _hostmount_umask; then
        tmp=${TMPDIR:-/tmp}/hostmount.$first$second
        local -
        set -C
        umask 077
        exec {out}>"$tmp"
        made=$?
        umask "$umask_was"
        ((made == 0)) || return 1
    elif ! { tmp=$(command mktemp) && exec {out}>|"$tmp"; }; then
        [[ $tmp ]] && command rm -f -- "$tmp"
        return 1
    fi
    exec {in}<"$tmp" && return 0
    exec {out}>&-
    command rm -f -- "$tmp"
    return 1
}

# Sets umask_was to the shell's umask, as the kernel reports it: the umask
# builtin prints it only to standard output, which a fork would have to read.
_hostmount_umask()
{
    local line
    local -a lines
    mapfile -t -n 8 lines </proc/self/status || return 1
    for line in "${lines[@]}"; do
        [[ $line == Umask:$'\t'* ]] && umask_was=${line#*$'\t'} && return 0
    done
    return 1
}

# The words of the command line and the index of the one completed, in
# words and cword: with bash-completion loaded, rejoined where bash broke
# them at characters an alias may hold (";", ">", "(", ":" and the like).
_hostmount_words()
{
    if declare -F _get_comp_words_by_ref >/dev/null; then
        _get_comp_words_by_ref -n "\"'><=;|&(:" -w words -i cword
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
    fi
}

# Completes the command's options ($1, "" for none) and its alias.
_hostmount_complete()
{
    local option=$1 words cword word i options=1 dashes=
    COMPREPLY=()
    _hostmount_words
    local cur=${words[cword]}

    # Options end at "--" or at the first argument that is not an option,
    # which is the alias; nothing after the alias is used.
    for ((i = 1; i < cword; i++)); do
        word=${words[i]}
        if [[ $word == -- ]]; then
            ((i + 1 == cword)) || return 0
            options= dashes=1
            break
        fi
        [[ ${#word} -ge 2 && $word == -* ]] || return 0
    done

    if [[ $options && $cur == -* ]]; then
        [[ $option && $option == "$cur"* ]] && COMPREPLY=("$option")
        return 0
    fi
    _hostmount_aliases "$cur" "$dashes"
    return 0
}

_hostmount() { _hostmount_complete -e; } &&
    complete -F _hostmount hostmount
_hostmount_check() { _hostmount_complete ''; } &&
    complete -F _hostmount_check hostmount-check

# ex: filetype=sh
