// The kernel's per-thread mount table (/proc/<...>/mountinfo).
#pragma once

#include <optional>
#include <string>

#include "common/error.h"

// Whether some entry of the calling thread's mount table has exactly path
// (absolute, cleaned, links resolved) as its mount point.
Result<bool> mount_table_lists(const std::string& path);

// The source of the topmost mount on path (absolute, cleaned, links
// resolved), as the kernel records it ("u@web:/" for sshfs); nullopt where
// none is listed or the table cannot be read.
std::optional<std::string> mount_table_source(const std::string& path);
