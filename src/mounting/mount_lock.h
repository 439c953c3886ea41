// One mount per directory: runs for the same mount directory take turns
// between the mount-state check and the end of sshfs.
#pragma once

#include <string>

// Takes an exclusive flock(2) on the directory at mount, waiting while
// another run holds it, and returns the descriptor that holds it, or -1
// when there is none to take: the directory is missing or already has a
// mount on it, or the file system or kernel cannot lock (the run then goes
// on without). The descriptor is close-on-exec, so that sshfs's daemon never
// holds the lock.
int lock_mount_dir(const std::string& mount);

// Gives up a lock that lock_mount_dir took (-1: none).
void unlock_mount_dir(int fd);
