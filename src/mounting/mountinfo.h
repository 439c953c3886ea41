// The kernel's per-thread mount table (/proc/<...>/mountinfo).
#pragma once

#include <string>

#include "common/error.h"

// Whether some entry of the calling thread's mount table has exactly path
// (absolute, cleaned, links resolved) as its mount point.
Result<bool> mount_table_lists(const std::string& path);
