// The two outside programs the tool runs: sshfs and the editor.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "host_settings/lookup.h"

// What sshfs's -o value and remote are built from: the alias and the
// report's values.
struct SshfsTarget {
  std::string_view alias, hostname, user, ifile;
  bool ifile_given = false;  // a file gives ifile; else ssh tries its own default keys
  bool keepalive = true;     // sshfs gets kKeepaliveOptions: no section sets one (wants_keepalive)
};

// The target of a run for the alias from its settings: views into them.
SshfsTarget sshfs_target(std::string_view alias, const ResolvedHost& host);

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

// The arguments sshfs is run with, after its name, in order: "-p", the
// port as it is (even empty: sshfs always gets six), "-o", the -o value,
// the remote and the mount directory. hostmount runs them and
// hostmount-check shows them; apply(f) calls f with the six.
struct SshfsArguments {
  const std::string& port;
  SshfsEncoded encoded;
  const std::string& mount;
  template <typename F>
  auto apply(F f) const {
    return f("-p", port, "-o", encoded.options, encoded.remote, mount);
  }
};
SshfsArguments sshfs_arguments(const SshfsTarget& target, const std::string& port, const std::string& mount);

// The -o option that hands the ssh that sshfs starts the host name, as
// sshfs passes it on: unescaped, with every "%" doubled, since ssh expands
// tokens in HostName.
std::string ssh_hostname_option(std::string_view hostname);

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

// Runs sshfs with sshfs_arguments for the alias's settings. Prints its
// failure lines itself; returns whether the command succeeded.
bool mount_sshfs(std::string_view alias, const ResolvedHost& host, const std::string& mount);

// Opens mount in the editor when open is set (the -e option); true when
// nothing failed.
bool run_editor(const std::string& mount, bool open);
