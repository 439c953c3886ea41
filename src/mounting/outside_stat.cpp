/*
 * Wraps statx, handing back errno as the result.
 */
#include "mounting/outside_stat.h"

#include <errno.h>
#include <fcntl.h>

int stat_outside(const char* path, bool follow, struct statx& st) {
  const int flags = AT_STATX_DONT_SYNC | (follow ? 0 : AT_SYMLINK_NOFOLLOW);
  // statx fills the device numbers, which probe_device compares, whatever the mask.
  return ::statx(AT_FDCWD, path, flags, STATX_TYPE | STATX_MODE | STATX_INO, &st) == 0 ? 0 : errno;
}
