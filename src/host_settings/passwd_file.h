// The home directory straight from /etc/passwd, where the name service
// switch would give the same answer: glibc's getpwuid_r loads its switch
// configuration and modules first, which costs several times as much.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

// The home field of the uid's entry in `passwd` (the text of /etc/passwd)
// when `nsswitch` (the text of /etc/nsswitch.conf) has glibc ask the files
// first and stop at an entry found there: its one "passwd:" line begins
// with "files", with no "[...]" action after it. nullopt in every other
// case, and wherever the text is unclear, so that the caller asks
// getpwuid_r: no entry for the uid (another source may have one), a line
// before the entry that the files module might read otherwise than here
// ("+" and "-" entries, fewer than seven fields, a uid or gid that is not
// plain digits), or a NUL byte.
std::optional<std::string> home_from_passwd_file(std::string_view nsswitch, std::string_view passwd, uid_t uid);
