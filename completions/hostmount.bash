# bash completion for hostmount                            -*- shell-script -*-
#
# Offers the SSH host aliases for the first argument that is not an option,
# and -e while options may still come. Installed as "hostmount" in
# bash-completion's completions directory, or sourced directly.
#
# The aliases are the names on the Host lines of ~/.ssh/config and
# /etc/ssh/ssh_config and of the files they include, read as hostmount reads
# them, and nothing else: hostmount resolves no name from known_hosts or
# /etc/hosts, so bash-completion's known-hosts helper is not used. The zsh
# completion (_hostmount) reads the same files the same way.

# Prints the home directory hostmount reads ~/.ssh/config from: the user
# database's entry for the real user ID, HOME only when there is none. One
# that is not absolute names no user file.
_hostmount_home()
{
    local entry
    if entry=$(getent passwd "$UID" 2>/dev/null) && [[ $entry ]]; then
        entry=${entry#*:*:*:*:*:}
        printf '%s' "${entry%:*}"
    else
        printf '%s' "$HOME"
    fi
}

# Prints the host patterns of the Host lines in FILE, at include level
# LEVEL, and in the files it includes, one per line. Fails where hostmount's
# loading fails, which leaves it no alias at all: a Match line, an Include
# five levels down, an included path that is no readable file. Relative
# Include paths are below /etc/ssh for system files and below the .ssh
# directory of the home directory HOME otherwise; no tilde expansion, and
# wildcards match dot files too.
_hostmount_host_patterns()
{
    local file=$1 level=$2 home=$3 line key value dir piece path IFS=
    local -a pieces matches
    if [[ $file == /etc/ssh* ]]; then dir=/etc/ssh; else dir=${home:+$home/}.ssh; fi
    while IFS= read -r line || [[ $line ]]; do
        line=${line%$'\r'}
        line=${line#"${line%%[! $'\t']*}"}
        [[ -z $line || $line == '#'* ]] && continue
        key=${line%%[ $'\t'=$'\r']*}
        value=${line:${#key}}
        value=${value#"${value%%[! $'\t']*}"}
        value=${value#=}
        value=${value#"${value%%[! $'\t']*}"}
        value=${value%%#*}
        case ${key,,} in
            host)
                # Only spaces separate patterns; a tab stays in its pattern.
                IFS=' ' read -ra pieces <<<"$value"
                ((${#pieces[@]})) && printf '%s\n' "${pieces[@]}"
                ;;
            include)
                ((level < 5)) || return 1
                value=${value%"${value##*[![:space:]]}"}
                IFS=' ' read -ra pieces <<<"$value"
                for piece in "${pieces[@]}"; do
                    [[ $piece == /* ]] || piece=$dir/$piece
                    # Unquoted on purpose: the piece is a file-name pattern.
                    matches=($piece)
                    for path in "${matches[@]}"; do
                        [[ -e $path || -L $path ]] || continue
                        [[ -f $path && -r $path ]] || return 1
                        _hostmount_host_patterns "$path" $((level + 1)) "$home" || return 1
                    done
                done
                ;;
            match) return 1 ;;
        esac
    done <"$file"
}

# Prints the aliases: the host patterns of the user's and the system's
# configuration without a wildcard or a leading "!", each once; nothing when
# hostmount could not load the configuration.
_hostmount_aliases()
(
    shopt -s dotglob nullglob
    shopt -u failglob nocaseglob
    set +o noglob
    local home file patterns pattern
    local -a files=(/etc/ssh/ssh_config)
    local -A seen=()
    home=$(_hostmount_home)
    [[ $home == /* ]] && files=("$home/.ssh/config" "${files[@]}")
    for file in "${files[@]}"; do
        # A file that does not exist gives nothing; any other that cannot be
        # read fails the whole configuration.
        [[ -e $file ]] || continue
        [[ -f $file && -r $file ]] || return 0
        patterns+=$(_hostmount_host_patterns "$file" 0 "$home")$'\n' || return 0
    done
    while IFS= read -r pattern; do
        [[ -z $pattern || $pattern == *[*?]* || $pattern == '!'* || ${seen[$pattern]-} ]] && continue
        seen[$pattern]=1
        printf '%s\n' "$pattern"
    done <<<"$patterns"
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

    local host
    while IFS= read -r host; do
        [[ $host && $host == "$cur"* ]] && COMPREPLY+=("$host")
    done < <(_hostmount_aliases)
    return 0
} &&
    complete -F _hostmount hostmount

# ex: filetype=sh
