// The two outside programs the tool runs: sshfs and the editor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What sshfs gets besides "-p", the port, "-o" and the mount directory,
// which go in as they are: sshfs is handed the alias, so that the ssh it
// starts reads the alias's sections, and the report's four values are
// forced on that ssh through the -o value. Each value is encoded for the
// program that reads it (see commands.cpp). keepalive: whether sshfs is
// given a keepalive of its own, which it is unless the user's sections set
// one (see wants_keepalive).
// The keepalive sshfs hands ssh where the user sets none: a frozen link
// ends after about a minute.
inline constexpr std::string_view kKeepaliveOptions[] = {"ServerAliveInterval=15", "ServerAliveCountMax=3"};

struct SshfsEncoded {
  std::string options;  // the value of -o
  std::string remote;   // USER@HOST:/
};
SshfsEncoded sshfs_encoded(std::string_view alias, std::string_view hostname, std::string_view user,
                           std::string_view ifile, bool keepalive);

// The six arguments hostmount hands sshfs (argv[0] not included), for
// showing them; mount_sshfs copies none of them.
std::vector<std::string> sshfs_arguments(std::string_view alias, const std::string& hostname, const std::string& user,
                                         const std::string& ifile, const std::string& port, const std::string& mount,
                                         bool keepalive);

// Runs sshfs with the six arguments. Prints its failure lines itself; returns
// whether the command succeeded.
bool mount_sshfs(std::string_view alias, const std::string& hostname, const std::string& user, const std::string& ifile,
                 const std::string& port, const std::string& mount, bool keepalive);

// Opens mount in the editor when open is set (the -e option); true when
// nothing failed.
bool run_editor(const std::string& mount, bool open);
