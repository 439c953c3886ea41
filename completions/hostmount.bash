# bash completion for hostmount                            -*- shell-script -*-
#
# Offers the SSH host aliases for the first argument that is not an option,
# and -e while options may still come. Installed as "hostmount" in
# bash-completion's completions directory, or sourced directly.

# Prints the host patterns of the Host lines in FILE and in the files it
# includes, one per line. Include paths are resolved as hostmount resolves
# them: relative ones below /etc/ssh for system files and below ~/.ssh
# otherwise, no tilde expansion, wildcards matching dot files too.
_hostmount_host_patterns()
{
    local file=$1 depth=${2:-0} line key value dir piece path IFS=
    local -a pieces matches
    [[ -f $file && -r $file ]] || return 0
    if [[ $file == /etc/ssh* ]]; then dir=/etc/ssh; else dir=$HOME/.ssh; fi
    while IFS= read -r line || [[ $line ]]; do
        line=${line%$'\r'}
        line=${line#"${line%%[! $'\t']*}"}
        [[ -z $line || $line == '#'* ]] && continue
        key=${line%%[ $'\t'=]*}
        value=${line:${#key}}
        value=${value#"${value%%[! $'\t']*}"}
        value=${value#=}
        value=${value#"${value%%[! $'\t']*}"}
        value=${value%%#*}
        IFS=' ' read -ra pieces <<<"$value"
        case ${key,,} in
            host)
                ((${#pieces[@]})) && printf '%s\n' "${pieces[@]}"
                ;;
            include)
                ((depth < 5)) || continue
                for piece in "${pieces[@]}"; do
                    [[ $piece == /* ]] || piece=$dir/$piece
                    # Unquoted on purpose: the piece is a file-name pattern.
                    matches=($piece)
                    for path in "${matches[@]}"; do
                        _hostmount_host_patterns "$path" $((depth + 1))
                    done
                done
                ;;
        esac
    done <"$file"
}

# Prints the host patterns of the user's and the system's configuration.
_hostmount_all_patterns()
(
    shopt -s dotglob nullglob
    shopt -u failglob nocaseglob
    set +o noglob
    _hostmount_host_patterns "$HOME/.ssh/config"
    _hostmount_host_patterns /etc/ssh/ssh_config
)

_hostmount()
{
    local cur=${COMP_WORDS[COMP_CWORD]} word i options=1 option=-e
    COMPREPLY=()

    # Options end at "--" or at the first argument that is not an option,
    # which is the alias; nothing after the alias is used.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $word == -- ]]; then
            ((i + 1 == COMP_CWORD)) || return 0
            options=
            break
        fi
        [[ ${#word} -ge 2 && $word == -* ]] || return 0
    done

    if [[ $options && $cur == -* ]]; then
        [[ $option == "$cur"* ]] && COMPREPLY=("$option")
        return 0
    fi

    local -a patterns aliases wild
    local pattern host
    mapfile -t patterns < <(_hostmount_all_patterns)
    for pattern in "${patterns[@]}"; do
        if [[ $pattern == *[*?]* || $pattern == '!'* ]]; then
            wild+=("$pattern")
        else
            aliases+=("$pattern")
        fi
    done

    if declare -F _comp_compgen_known_hosts >/dev/null; then
        _comp_compgen_known_hosts -a -- "$cur"
    elif declare -F _known_hosts_real >/dev/null; then
        _known_hosts_real -a -- "$cur"
    else
        for host in "${aliases[@]}"; do
            [[ $host == "$cur"* ]] && COMPREPLY+=("$host")
        done
        return 0
    fi

    # bash-completion offers a wildcard pattern cut short before its first
    # wildcard ("web-*" as "web-"); such a stub is no alias, unless a Host
    # line names it as one.
    local -A stub=()
    for pattern in "${wild[@]}"; do
        pattern=${pattern#!}
        pattern=${pattern%%[*?%]*}
        [[ $pattern ]] && stub[$pattern]=1
    done
    for host in "${aliases[@]}"; do
        unset -v 'stub[$host]'
    done
    local -a offered=()
    for host in "${COMPREPLY[@]}"; do
        host=${host%$'\r'} # the helper keeps the CR of CR LF files
        [[ $host == *[*?]* || $host == '!'* || ${stub[$host]-} ]] && continue
        offered+=("$host")
    done
    COMPREPLY=("${offered[@]}")
} &&
    complete -F _hostmount hostmount

# ex: filetype=sh
