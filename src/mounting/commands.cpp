#include "mounting/commands.h"
// Placeholder until the commands land.
bool mount_sshfs(const std::string&, const std::string&, const std::string&, const std::string&, const std::string&) { return true; }
bool run_editor(const std::string&) { return true; }
