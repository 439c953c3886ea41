# bash completion for hostmount                            -*- shell-script -*-
#
# Offers the SSH host aliases for the first argument that is not an option,
# and -e while options may still come. Installed as "hostmount" in
# bash-completion's completions directory, or sourced directly.
#
# The aliases are those that hostmount-check lists: the names on the Host
# lines of the files hostmount reads for which hostmount would print its
# report, found by hostmount's own reader. Nothing else is offered:
# hostmount resolves no name from known_hosts or /etc/hosts, so
# bash-completion's known-hosts helper is not used. The zsh completion
# (_hostmount) offers the same list.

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
    done < <(command hostmount-check 2>/dev/null)
    return 0
} &&
    complete -F _hostmount hostmount

# ex: filetype=sh
