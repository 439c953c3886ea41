// The quick tests for a mount point, each asked about a resolved path (its
// parent directory and last component) before the mount table is read.
#pragma once

#include <cstdint>
#include <string>

enum class Probe { mounted, not_mounted, unknown };

// openat2 of last under the directory descriptor dir with the given open
// flags, refusing to cross into another mount (EXDEV) and following no
// symbolic link. The descriptor, or -1 with errno set.
long open_no_xdev(int dir, const std::string& last, uint64_t flags);

// openat2 with RESOLVE_NO_XDEV on the last component: refused with EXDEV
// exactly when stepping onto it enters another mount. unknown when either
// open fails otherwise (ENOSYS on kernels before 5.6, for one).
Probe probe_no_xdev(const std::string& parent, const std::string& last);

// mounted when the path and its parent lie on different devices; unknown
// otherwise (a bind mount within one file system keeps the device) or when
// either cannot be examined.
Probe probe_device(const std::string& path, const std::string& parent);
