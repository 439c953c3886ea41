// One mount per directory: runs for the same mount directory take turns
// between the mount-state check and the end of sshfs.
#pragma once

#include <string>

// Takes an exclusive flock(2) for the directory that mount leads to,
// waiting while another run holds it, and returns the descriptor that
// holds it, or -1 when there is none. The lock is on a file of the user's
// runtime directory named after the directory's place (its parent's device
// and inode, and its name), so that every path to it (a symbolic link,
// too) takes the same lock, before and after a mount covers it; without a
// runtime directory, on the directory itself. Before waiting it
// prints one line naming mount; where no lock can be had it prints one
// line saying so, and the run goes on without. Nothing is locked, and
// nothing printed, where there is no directory to mount on or a mount
// covers it already. The descriptor is close-on-exec, so that sshfs's
// daemon never holds the lock.
int lock_mount_dir(const std::string& mount);

// Gives up a lock that lock_mount_dir took (-1: none).
void unlock_mount_dir(int fd);
