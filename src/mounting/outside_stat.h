// Examining a file without asking the file system it lies on: a FUSE file
// system whose server is stopped, or whose link is frozen, would hold the
// caller until it answers, for minutes or for ever.
#pragma once

#include <sys/stat.h>

// statx with AT_STATX_DONT_SYNC: the kernel answers from what it holds
// (the type and mode of an inode never change while it is cached), so a
// mount on path is seen from outside. follow: whether a final symbolic
// link is followed. 0 with st filled, or the errno value.
int stat_outside(const char* path, bool follow, struct statx& st);
