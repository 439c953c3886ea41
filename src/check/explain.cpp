#include "check/explain.h"

#include <errno.h>
#include <sys/stat.h>

#include "check/output_line.h"
#include "cli/quote.h"
#include "common/concat.h"
#include "common/output.h"
#include "host_settings/lookup.h"
#include "host_settings/setting_rules.h"
#include "mounting/commands.h"
#include "mounting/mount_dir.h"
#include "mounting/mount_state.h"
#include "mounting/outside_stat.h"

namespace {

// What hostmount prints when it stops: its last line, and its status.
std::string stops_with(std::string_view last_line) {
  return concat({"stops with \"", last_line, "\" (status ", std::to_string(kStopStatus), ")"});
}

std::string padded(std::string_view keyword) {
  std::string s(keyword);
  s.resize(14, ' ');
  return s;
}

// " (found through FILE, line N)" or " in FILE, line N".
void add_place(OutputLine& out, const CheckedSetting& s) {
  out.value(s.file);
  if (s.line > 0) out.owned_text(", line " + std::to_string(s.line));
}

void setting_line(int fd, const CheckedSetting& s, Setting setting) {
  OutputLine out;
  out.owned_text(padded(s.keyword));
  if (!s.value.empty()) {
    out.value(s.value);
    if (s.file.empty()) {
      out.text(" (the built-in default)");
    } else {
      out.text(" (found through ");
      add_place(out, s);
      out.text(")");
    }
  } else if (!s.found.empty()) {
    out.text("no usable value: ");
    out.owned_text(quote(s.found));
    out.text(" in ");
    add_place(out, s);
    out.text(" is not valid");
    if (setting == kPort) out.text(" (a port is decimal digits)");
  } else {
    out.text("no value");
  }
  out.write(fd);
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

void mount_state(AliasCheck& check) {
  check.mount = mount_dir_path(check.settings[kHostName].value);
  // From outside: a hung mount there is not entered.
  struct statx st;
  check.mount_exists = stat_outside(check.mount.c_str(), true, st) != ENOENT;
  if (!check.mount_exists) return;
  Result<bool> state = is_mounted(check.mount);
  check.mounted = state.value;
  check.mount_state_error = std::move(state.err);
  if (check.mounted) check.mount_source = mounted_source(check.mount);
}

}  // namespace

AliasCheck check_alias(const ConfigPaths& paths, std::string_view alias) {
  AliasCheck check;
  AliasNotes notes;
  Result<FoundSettings> found = find_settings(paths, alias, {}, {.failure = &check.failure, .alias = &notes});
  if (found.err) {
    check.load_error = std::move(found.err);
    check.plan = plan_run(alias, {});  // hostmount's values then are empty
    return check;
  }
  check.no_files = !notes.any_file;
  for (size_t i = 0; i < kReportedSettings; ++i) {
    CheckedSetting s{std::string(kSettingTable[i].display), "", "", 0, ""};
    const bool user = !found.value.user[i].empty();
    const std::string& value = user ? found.value.user[i] : found.value.system[i];
    if (!value.empty()) {
      ValuePlace& place = (user ? notes.user : notes.system)[i];
      s.file = std::move(place.file);
      s.line = place.line;
      // Kept only when invalid: a valid value is the setting's own.
      if (!setting_value_valid(static_cast<Setting>(i), value)) s.found = value;
    }
    check.settings.push_back(std::move(s));
  }
  check.named = notes.named;
  check.hidden_in = std::move(notes.hidden_in);
  check.included_by = std::move(notes.included_by);
  ResolvedHost host = alias_settings(std::move(found.value), alias);
  check.plan = plan_run(alias, host);
  check.ifile_given = host.ifile_given;
  check.keepalive = wants_keepalive(host.settings);
  for (size_t i = 0; i < kReportedSettings; ++i) check.settings[i].value = std::move(host.settings[i]);
  if (check_passes(check)) mount_state(check);
  return check;
}

bool check_passes(const AliasCheck& check) { return !check.load_error && check.plan.step == RunStep::go_on; }

namespace {

void line(int fd, std::initializer_list<std::string_view> pieces) { write_pieces(fd, pieces); }

// The mount state, and what hostmount does with it.
void explain_mount(AliasCheck& check, std::string_view alias, int fd) {
  OutputLine where;
  where.owned_text(padded("Mount"));
  where.value(check.mount);
  if (!check.mount_exists) {
    where.text(": not there yet (hostmount creates it), so not mounted");
  } else if (check.mount_state_error) {
    where.text(": the mount state cannot be told (");
    where.value(check.mount_state_error->text);
    where.text("), which hostmount counts as not mounted");
  } else {
    where.text(check.mounted ? ": mounted already" : ": not mounted");
  }
  where.write(fd);
  check.mount_state_error.reset();
  if (check.mounted) {
    // What is there, and how to take it away, also when it hangs.
    OutputLine from;
    from.text("  ");
    if (check.mount_source) {
      from.text("mounted from ");
      from.value(*check.mount_source);
      from.text("; ");
    }
    from.text("unmount it with");
    for (const std::string_view w :
         {std::string_view("fusermount3"), std::string_view("-u"), std::string_view(check.mount)})
      from.word(w);
    from.text(" (with -z as well where it is busy)");
    from.write(fd);
  }

  OutputLine tool;
  tool.text("hostmount ");
  tool.value(alias);
  const bool starts = check.plan.nul_in.empty();
  if (check.mounted) {
    tool.text(" prints its report and \"!!! Already mounted\", and runs no sshfs.");
    if (starts) tool.text(" Unmounted, it would run:");
  } else if (starts) {
    tool.text(" prints its report and runs sshfs:");
  } else {
    tool.text(" prints its report and tries to start sshfs, which fails:");
  }
  tool.write(fd);
  if (starts) return;
  // No command that holds a NUL byte can be shown for pasting: a shell
  // would cut the word there.
  line(fd, {"its ", check.plan.nul_in, " holds a NUL byte, which no argument of a program can hold. It prints"});
  line(fd, {"\"mount_sshfs() failed with\" and \"fork/exec\", the path of sshfs and \": invalid argument\"."});
}

// The sshfs command, then the ssh -G command that shows the options the ssh
// that sshfs starts will use. Each is built, written and gone before the
// next, since each holds the host name once more.
void explain_commands(const AliasCheck& check, std::string_view alias, int fd) {
  const std::string& hostname = check.settings[kHostName].value;
  const std::string& user = check.settings[kUser].value;
  const std::string& port = check.settings[kPort].value;
  const std::string& ifile = check.settings[kIdentityFile].value;
  std::string remote;
  {
    const SshfsArguments args =
        sshfs_arguments({alias, hostname, user, ifile, check.ifile_given, check.keepalive}, port, check.mount);
    const SshfsEncoded& encoded = args.encoded;
    OutputLine sshfs;
    sshfs.text("  ");
    sshfs.word("sshfs");
    args.apply([&](const auto&... words) { (sshfs.word(words), ...); });
    sshfs.write(fd);
    // What sshfs hands ssh as the host: the remote up to ":/", without
    // the brackets around it.
    remote = encoded.remote.substr(0, encoded.remote.size() - 2);
    if (remote.starts_with('[')) remote = remote.substr(1, remote.size() - 2);
  }
  line(fd, {"The ssh that sshfs starts gets these options; ssh -G shows every setting it then uses:"});
  // sshfs passes IdentityFile and HostName on unescaped.
  const std::string host_option = ssh_hostname_option(hostname);
  const std::string port_option = "-oPort=" + port, ifile_option = "-oIdentityFile=" + ifile;
  OutputLine ssh;
  ssh.text("  ");
  ssh.word("ssh");
  ssh.word("-G");
  for (const std::string_view w : kForcedSshOptions) ssh.word(w);
  for (const std::string_view w : {std::string_view("-x"), std::string_view("-a"),
                                   std::string_view("-oClearAllForwardings=yes"), std::string_view(port_option)})
    ssh.word(w);
  if (check.ifile_given) ssh.word(ifile_option);
  ssh.word(host_option);
  // The line holds its words until it is written.
  std::vector<std::string> keepalive;
  if (check.keepalive)
    for (const std::string_view option : kKeepaliveOptions) keepalive.push_back("-o" + std::string(option));
  for (const std::string& w : keepalive) ssh.word(w);
  for (const std::string_view w : {std::string_view("-2"), std::string_view("-s"), std::string_view("--"),
                                   std::string_view(remote), std::string_view("sftp")})
    ssh.word(w);
  ssh.write(fd);
}

}  // namespace

void explain(AliasCheck& check, std::string_view alias, int fd) {
  const std::string tool = shown(alias);
  const std::string tool_name = "hostmount " + tool;
  if (check.load_error) {
    OutputLine l;
    l.text("The configuration does not load: ");
    l.value(check.load_error->text);
    l.write(fd);
    if (check.failure.line > 0) {
      OutputLine at;
      at.owned_text("  at line " + std::to_string(check.failure.line) + " of ");
      at.value(check.failure.file);
      at.write(fd);
    }
    line(fd, {tool_name, " ", stops_with(check.plan.line), ", as it does for every alias while the configuration"});
    line(fd, {"does not load."});
    return;
  }
  if (check.no_files)
    line(fd, {"No configuration file exists: hostmount reads ~/.ssh/config and /etc/ssh/ssh_config."});
  std::vector<std::string> missing;
  for (size_t i = 0; i < check.settings.size(); ++i) {
    const CheckedSetting& s = check.settings[i];
    setting_line(fd, s, static_cast<Setting>(i));
    if (s.value.empty() && kSettingTable[i].required) missing.push_back(s.keyword);
  }
  if (check.plan.step == RunStep::go_on) {
    explain_mount(check, alias, fd);
    if (check.plan.nul_in.empty()) explain_commands(check, alias, fd);
  } else if (check.plan.step == RunStep::refuse) {
    line(fd, {tool_name, " stops before it creates or runs anything (status ", std::to_string(kStopStatus),
              "), with this line:"});
    line(fd, {"  ", check.plan.line});
  } else {
    line(fd, {tool_name, " ", stops_with(check.plan.line), ": ", listed(missing),
              missing.size() == 1 ? " has" : " have", " no value for ", tool, "."});
    if (check.settings[kHostName].value.empty())
      line(fd, {"Give HostName in a Host section for the alias: hostmount does not take the alias itself."});
    if (check.settings[kUser].value.empty())
      line(fd, {"Give User in a Host section for the alias: hostmount does not take your login name."});
    if (!check.hidden_in.empty()) {
      OutputLine hidden;
      hidden.text("A Host line in ");
      hidden.value(check.hidden_in);
      hidden.text(" names ");
      hidden.text(tool);
      hidden.text(", but that file is read through an Include in the section of another host in ");
      hidden.value(check.included_by);
      hidden.text(": it is searched only for that host.");
      hidden.write(fd);
    } else if (!check.named) {
      line(fd, {"No Host line names ", tool, " as written (patterns are compared case-sensitively)."});
    }
  }
  if (check.settings[kPort].value.empty())
    line(fd, {"With no usable Port, the report shows none and sshfs gets an empty -p."});
  if (check.plan.step != RunStep::go_on) return;
  if (check.ifile_given) {
    line(fd, {"sshfs hands ssh this IdentityFile, which it tries as for ssh ", tool, "."});
  } else {
    line(fd, {"No file gives IdentityFile: the report shows the built-in default, sshfs hands ssh no"});
    line(fd, {"IdentityFile, and ssh tries its own default keys (~/.ssh/id_rsa, ~/.ssh/id_ecdsa,"});
    line(fd, {"~/.ssh/id_ed25519, ...) as for ssh ", tool, "."});
  }
}
