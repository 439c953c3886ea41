#include "mounting/commands.h"

#include <algorithm>

#include "cli/quote.h"
#include "common/concat.h"
#include "common/output.h"
#include "mounting/process.h"

const std::vector<std::string_view> kForcedSshOptions = {"-oRemoteCommand=none", "-oRequestTTY=no", "-oStdinNull=no"};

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

// Appends a character of the host name as ssh reads it back: it expands
// tokens in HostName, so "%" goes in doubled, and ssh connects to the name
// exactly as the report shows it.
void append_for_ssh(std::string& out, char ch) {
  out += ch;
  if (ch == '%') out += '%';
}

// Appends value as sshfs's -o parser reads it back: it splits at commas and
// takes a backslash as escaping the next character. With percent set, for
// the host name, each character goes in as append_for_ssh has it.
void append_option_value(std::string& out, std::string_view value, bool percent) {
  for (const char ch : value) {
    if (ch == '\\' || ch == ',') out += '\\';
    if (percent)
      append_for_ssh(out, ch);
    else
      out += ch;
  }
}

// The ssh command sshfs starts: ssh with kForcedSshOptions. Each switches
// off a setting that, in the alias's sections, would break the SFTP session
// that sshfs asks for, and that sshfs forwards none of itself.
std::string ssh_command() {
  std::string out = "ssh";
  for (const std::string_view option : kForcedSshOptions) out += concat({" ", option});
  return out;
}

// kKeepaliveOptions as the -o value carries them: each after a comma.
std::string keepalive_options() {
  std::string out;
  for (const std::string_view option : kKeepaliveOptions) out += concat({",", option});
  return out;
}

// The -o value. IdentityFile is forced only when a file gives it: the
// built-in default in its place would take ssh's own default keys away.
// The keepalive ends a frozen link in about a minute (15 s three times)
// with an I/O error, where every process that touches the mount would
// otherwise hang; reconnect brings a dropped link back at the next access.
std::string sshfs_options(const SshfsTarget& t) {
  static const std::string kSsh = concat({",ssh_command=", ssh_command()}), kKeepalive = keepalive_options();
  static constexpr std::string_view kIdentity = "IdentityFile=", kHost = "HostName=",
                                    kRest = ",reconnect,idmap=user,dir_cache=no";
  std::string out;
  out.reserve((t.ifile_given ? kIdentity.size() + t.ifile.size() + count_of(t.ifile, "\\,") + 1 : 0) + kHost.size() +
              t.hostname.size() + count_of(t.hostname, "\\,%") + kSsh.size() + kKeepalive.size() + kRest.size());
  if (t.ifile_given) {
    out += kIdentity;
    append_option_value(out, t.ifile, false);
    out += ',';
  }
  out += kHost;
  append_option_value(out, t.hostname, true);
  out += kSsh;
  if (t.keepalive) out += kKeepalive;
  out += kRest;
  return out;
}

// sshfs reads the remote up to the first ":" outside brackets and drops the
// brackets: a remote whose user or host holds ":" or "[" goes in them whole.
bool needs_brackets(std::string_view user, std::string_view host) {
  return user.find_first_of(":[") != std::string_view::npos || host.find_first_of(":[") != std::string_view::npos;
}

std::string holds(char ch) { return concat({"it holds ", quote(std::string_view(&ch, 1))}); }

// What ssh refuses in a host name on its command line, found by trying
// each byte: the C0 controls, space, DEL and these.
constexpr std::string_view kHostRefused = "\"$&'(),;<>\\`{|}";

// What makes host, as the host of the remote, reach ssh as another name:
// "@", at the last of which ssh splits off a user, and "]" within brackets,
// which ends them. "" for none.
std::string host_misread(std::string_view host, bool bracketed) {
  for (const char ch : host) {
    if (ch == '@') return concat({holds(ch), ", at which ssh would split off a user"});
    if (bracketed && ch == ']') return concat({holds(ch), ", which would end the brackets around USER@HOST"});
  }
  return "";
}

// Whether ssh reads host, as the host of the remote, as exactly that name,
// and so the sections of that name.
bool host_taken(std::string_view host, bool bracketed) {
  if (host.empty() || host.front() == '-' || !host_misread(host, bracketed).empty()) return false;
  return std::none_of(host.begin(), host.end(), [](char ch) {
    const auto byte = static_cast<unsigned char>(ch);
    return byte <= ' ' || byte == 0x7f || kHostRefused.find(ch) != std::string_view::npos;
  });
}

// Whether the alias is the host of the remote: when ssh and sshfs take it
// unchanged. Else the host name stands in for it (-o forces the host name
// in either case).
bool alias_is_host(const SshfsTarget& t) { return host_taken(t.alias, needs_brackets(t.user, t.alias)); }

std::string_view remote_host(const SshfsTarget& t) { return alias_is_host(t) ? t.alias : t.hostname; }

// USER@HOST:/, in brackets where needs_brackets says.
std::string sshfs_remote(const SshfsTarget& t) {
  const std::string_view host = remote_host(t);
  const bool bracket = needs_brackets(t.user, host);
  return concat({bracket ? "[" : "", t.user, "@", host, bracket ? "]:/" : ":/"});
}

}  // namespace

SshfsTarget sshfs_target(std::string_view alias, const ResolvedHost& host) {
  const HostSettings& s = host.settings;
  return {alias, s[kHostName], s[kUser], s[kIdentityFile], host.ifile_given, wants_keepalive(s)};
}

SshfsEncoded sshfs_encoded(const SshfsTarget& target) { return {sshfs_options(target), sshfs_remote(target)}; }

SshfsArguments sshfs_arguments(const SshfsTarget& target, const std::string& port, const std::string& mount) {
  return {port, sshfs_encoded(target), mount};
}

std::string ssh_hostname_option(std::string_view hostname) {
  static constexpr std::string_view kOption = "-oHostName=";
  std::string out;
  out.reserve(kOption.size() + hostname.size() + count_of(hostname, "%"));
  out += kOption;
  for (const char ch : hostname) append_for_ssh(out, ch);
  return out;
}

std::string user_refusal(const SshfsTarget& target) {
  if (target.user.starts_with('-')) return "it begins with \"-\", which sshfs would read as an option";
  if (target.user.find(']') != std::string_view::npos)
    return concat({holds(']'), ", which sshfs cannot carry in USER@HOST:/"});
  return "";
}

std::string host_refusal(const SshfsTarget& target) {
  if (alias_is_host(target)) return "";
  return host_misread(target.hostname, needs_brackets(target.user, target.hostname));
}

bool mount_sshfs(std::string_view alias, const ResolvedHost& host, const std::string& mount) {
  const SshfsArguments args = sshfs_arguments(sshfs_target(alias, host), host.settings[kPort], mount);
  const MaybeError err = args.apply([](const auto&... words) { return run_program("sshfs", {words...}); });
  return report("mount_sshfs() failed with\n", err);
}

bool run_editor(const std::string& mount, bool open) {
  if (!open) return true;
  return report("run_editor() failed with\n", run_program("subl", {mount}));
}
