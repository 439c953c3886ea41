// Asking a mount whether it answers, without waiting on it for long.
#pragma once

#include <string>

// The lstat of path made in a child process, so that a file system that
// does not answer (a stopped sshfs, a frozen link) holds the child and not
// the caller: 0 when it succeeded, its errno value when it failed, and -1
// when no answer came within timeout_ms (or no child could be started). A child left waiting has none of
// the caller's descriptors, so that nothing waits on it in turn, and ends
// by itself once the file system answers.
int lstat_in_child(const std::string& path, int timeout_ms);
