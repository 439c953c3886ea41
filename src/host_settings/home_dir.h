// The home directory below which the user's configuration is found.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <string_view>

// The home field of the real user's entry in the user database, even when
// it is empty; HOME (its last entry, or "") only when there is no entry or
// the lookup fails. Found at the first call and kept for the run.
const std::string& config_home();

// The home field of the uid's entry in `passwd` (the text of /etc/passwd),
// which the name service switch gives too when `nsswitch` (the text of
// /etc/nsswitch.conf) has glibc ask the files first and stop at an entry
// found there: its one "passwd:" line begins with "files", with no "[...]"
// action after it. Read here, since getpwuid_r loads its switch
// configuration and modules first, at several times the cost. nullopt in
// every other case and wherever the text is unclear, so that the caller
// asks getpwuid_r: no entry for the uid (another source may have one), a
// line before the entry that the files module might read otherwise than
// here ("+" and "-" entries, fewer than seven fields, a uid or gid that is
// not plain digits), or a NUL byte.
std::optional<std::string> home_from_passwd_file(std::string_view nsswitch, std::string_view passwd, uid_t uid);
