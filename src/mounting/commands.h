// The two outside programs the tool runs: sshfs and the editor.
#pragma once

#include <string>

// Runs sshfs to mount user@hostname:/ on mount, the identity file and the
// host name encoded as sshfs reads them. Prints its failure lines itself;
// returns whether the command succeeded.
bool mount_sshfs(const std::string& hostname, const std::string& user, const std::string& ifile,
                 const std::string& port, const std::string& mount);

// Opens mount in the editor when open is set (the -e option); true when
// nothing failed.
bool run_editor(const std::string& mount, bool open);
