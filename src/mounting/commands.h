// The two outside programs the tool runs: sshfs and the editor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// What sshfs's -o value and remote are built from: the alias and the
// report's values.
struct SshfsTarget {
  std::string_view alias, hostname, user, ifile;
  bool ifile_given = false;  // a file gives ifile; else ssh tries its own default keys
  bool keepalive = true;     // sshfs gets kKeepaliveOptions: no section sets one (wants_keepalive)
};

// The keepalive sshfs hands ssh where the user sets none: a frozen link
// ends after about a minute.
inline constexpr std::string_view kKeepaliveOptions[] = {"ServerAliveInterval=15", "ServerAliveCountMax=3"};

// What sshfs gets besides "-p", the port, "-o" and the mount directory,
// which go in as they are: sshfs is handed the alias where ssh takes it,
// so that the ssh it starts reads the alias's sections, and the report's
// values are forced on that ssh through the -o value. Each value is
// encoded for the program that reads it (see commands.cpp).
struct SshfsEncoded {
  std::string options;  // the value of -o
  std::string remote;   // USER@HOST:/
};
SshfsEncoded sshfs_encoded(const SshfsTarget& target);

// The options that sshfs's ssh_command puts before its own on every ssh it
// starts, each one argument.
extern const std::vector<std::string_view> kForcedSshOptions;

// Why sshfs would misread the target's user in its remote, as the end of a
// sentence about it ("it begins with ..."); "" when it would not.
std::string user_refusal(const SshfsTarget& target);

// Why the host name, where it stands in for an alias that ssh would not
// take, would reach ssh as another name, as the end of a sentence about
// it; "" when it would not, or the alias itself is handed on.
std::string host_refusal(const SshfsTarget& target);

// Runs sshfs with "-p", port, "-o", the encoded values and mount. Prints
// its failure lines itself; returns whether the command succeeded.
bool mount_sshfs(const SshfsTarget& target, const std::string& port, const std::string& mount);

// Opens mount in the editor when open is set (the -e option); true when
// nothing failed.
bool run_editor(const std::string& mount, bool open);
