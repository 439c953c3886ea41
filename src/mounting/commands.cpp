#include "mounting/commands.h"

#include <algorithm>

#include "common/concat.h"
#include "common/output.h"
#include "mounting/process.h"

namespace {

// Prints the failure line of a command: the header, then the error's text.
bool report(const char* header, const MaybeError& err) {
  if (!err) return true;
  print_line({header, err->text});
  return false;
}

size_t count_of(std::string_view s, std::string_view bytes) {
  return static_cast<size_t>(
      std::count_if(s.begin(), s.end(), [&](char ch) { return bytes.find(ch) != std::string_view::npos; }));
}

// Appends value as sshfs's -o parser reads it back: it splits at commas and
// takes a backslash as escaping the next character. With percent set, every
// "%" is doubled first, for ssh, which expands tokens in HostName: so ssh
// connects to the name exactly as the report shows it.
void append_option_value(std::string& out, std::string_view value, bool percent) {
  for (const char ch : value) {
    if (ch == '\\' || ch == ',') out += '\\';
    out += ch;
    if (percent && ch == '%') out += '%';
  }
}

// The -o value. ssh_command makes sshfs start ssh with RemoteCommand and
// RequestTTY switched off: either, set in the alias's sections, would break
// the SFTP session that sshfs asks for, and sshfs forwards neither itself.
// The keepalive ends a frozen link in about a minute (15 s three times)
// with an I/O error, where every process that touches the mount would
// otherwise hang; reconnect brings a dropped link back at the next access.
std::string sshfs_options(std::string_view hostname, std::string_view ifile, bool keepalive) {
  static constexpr std::string_view kIdentity = "IdentityFile=", kHost = ",HostName=",
                                    kSsh = ",ssh_command=ssh -oRemoteCommand=none -oRequestTTY=no",
                                    kRest = ",reconnect,idmap=user,dir_cache=no";
  std::string out;
  out.reserve(kIdentity.size() + ifile.size() + count_of(ifile, "\\,") + kHost.size() + hostname.size() +
              count_of(hostname, "\\,%") + kSsh.size() + kRest.size() + 64);
  out += kIdentity;
  append_option_value(out, ifile, false);
  out += kHost;
  append_option_value(out, hostname, true);
  out += kSsh;
  if (keepalive)
    for (const std::string_view option : kKeepaliveOptions) out.append(",").append(option);
  out += kRest;
  return out;
}

// An alias that sshfs and ssh both take as it is: letters, digits, ".", "_"
// and "-", not first. Anything else (an empty alias, one that ssh would read
// as an option, one with bytes that ssh refuses or lowers) is not handed on.
bool plain_alias(std::string_view alias) {
  if (alias.empty() || alias.front() == '-') return false;
  return std::all_of(alias.begin(), alias.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') || ch == '.' || ch == '_' ||
           ch == '-';
  });
}

// USER@HOST:/, where HOST is the alias when it is plain, else the host
// name (which -o forces in either case). sshfs reads the remote up to the
// first ":" outside brackets and drops the brackets: a part with ":" or "["
// goes in them whole. A "]" in it cannot be carried.
std::string sshfs_remote(std::string_view alias, std::string_view hostname, std::string_view user) {
  const std::string_view host = plain_alias(alias) ? alias : hostname;
  const bool bracket =
      user.find_first_of(":[") != std::string_view::npos || host.find_first_of(":[") != std::string_view::npos;
  return concat({bracket ? "[" : "", user, "@", host, bracket ? "]:/" : ":/"});
}

}  // namespace

SshfsEncoded sshfs_encoded(std::string_view alias, std::string_view hostname, std::string_view user,
                           std::string_view ifile, bool keepalive) {
  return {sshfs_options(hostname, ifile, keepalive), sshfs_remote(alias, hostname, user)};
}

std::vector<std::string> sshfs_arguments(std::string_view alias, const std::string& hostname, const std::string& user,
                                         const std::string& ifile, const std::string& port, const std::string& mount,
                                         bool keepalive) {
  SshfsEncoded encoded = sshfs_encoded(alias, hostname, user, ifile, keepalive);
  return {"-p", port, "-o", std::move(encoded.options), std::move(encoded.remote), mount};
}

bool mount_sshfs(std::string_view alias, const std::string& hostname, const std::string& user, const std::string& ifile,
                 const std::string& port, const std::string& mount, bool keepalive) {
  const SshfsEncoded encoded = sshfs_encoded(alias, hostname, user, ifile, keepalive);
  // The port goes in as it is, even empty: sshfs always gets six arguments.
  const MaybeError err = run_program("sshfs", {"-p", port, "-o", encoded.options, encoded.remote, mount});
  return report("mount_sshfs() failed with\n", err);
}

bool run_editor(const std::string& mount, bool open) {
  if (!open) return true;
  return report("run_editor() failed with\n", run_program("subl", {mount}));
}
