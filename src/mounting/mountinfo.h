// The kernel's per-thread mount table (/proc/<...>/mountinfo).
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"

// The mount point of one mount-table line: its fifth space-separated field,
// with the kernel's octal escapes (a backslash and three octal digits, used
// for space, tab, line feed and backslash) decoded. nullopt when the line has
// fewer than five fields or an escape is malformed. Touches nothing else.
std::optional<std::string> decode_mount_point(std::string_view line);

// Whether some entry of the calling thread's mount table has exactly path
// (absolute, cleaned, links resolved) as its mount point.
Result<bool> mount_table_lists(const std::string& path);
