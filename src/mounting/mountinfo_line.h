// One line of the kernel's mount table.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The mount point of one mount-table line: its fifth space-separated field,
// with the kernel's octal escapes (a backslash and three octal digits, used
// for space, tab, line feed and backslash) decoded. nullopt when the line has
// fewer than five fields or an escape is malformed. Touches nothing else.
std::optional<std::string> decode_mount_point(std::string_view line);

// The mount source of one mount-table line: the field after the file
// system type that follows the " - " separator, decoded as the mount
// point is. nullopt when there is none or an escape is malformed.
std::optional<std::string> decode_mount_source(std::string_view line);
