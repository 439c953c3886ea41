#include "check/explain.h"

#include <errno.h>
#include <sys/stat.h>

#include "check/output_line.h"
#include "cli/quote.h"
#include "common/concat.h"
#include "common/output.h"
#include "host_settings/lookup.h"
#include "mounting/commands.h"
#include "mounting/mount_dir.h"
#include "mounting/mount_state.h"
#include "mounting/outside_stat.h"

namespace {

void line(int fd, std::initializer_list<std::string_view> pieces) { write_pieces(fd, pieces); }

// Text, then a value of any size, shown without a copy.
void value_line(int fd, std::string_view text, std::string_view value) {
  OutputLine out;
  out.text(text);
  out.value(value);
  out.write(fd);
}

// What hostmount prints when it stops: its last line, and its status.
std::string stops_with(std::string_view last_line) {
  return concat({"stops with \"", last_line, "\" (status ", std::to_string(kStopStatus), ")"});
}

std::string padded(std::string_view keyword) {
  std::string s(keyword);
  // Pads to 14 columns so that the values line up: "Port" gets ten spaces. resize would cut a
  // longer keyword; the longest here, "IdentityFile", has 12 characters.
  s.resize(14, ' ');
  return s;
}

// "FILE, line N".
void add_place(OutputLine& out, const FileLine& place) {
  out.value(place.file);
  out.owned_text(", line " + std::to_string(place.line));
}

void setting_line(int fd, const AliasCheck& check, size_t i) {
  const std::string& value = check.host.settings[i];
  // The system file is searched only for what the user file gives none.
  const FileLine& place = check.notes.user[i].file.empty() ? check.notes.system[i] : check.notes.user[i];
  OutputLine out;
  out.owned_text(padded(kSettingTable[i].display));
  if (!value.empty()) {
    out.value(value);
    if (place.file.empty()) {
      out.text(" (the built-in default)");
    } else {
      out.text(" (found through ");
      add_place(out, place);
      out.text(")");
    }
  } else if (!check.invalid[i].empty()) {
    out.text("no usable value: ");
    out.owned_text(quote(check.invalid[i]));
    out.text(" in ");
    add_place(out, place);
    out.text(" is not valid");
    if (i == kPort) out.text(" (a port is decimal digits)");
  } else {
    out.text("no value");
  }
  out.write(fd);
}

// The mount state, and what hostmount does with it; true where the sshfs
// command it runs follows.
bool explain_mount(AliasCheck& check, std::string_view tool_name, int fd) {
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
    from.words({"fusermount3", "-u", check.mount});
    from.text(" (with -z as well where it is busy)");
    from.write(fd);
  }
  if (check.mount_refused) {
    line(fd, {tool_name, " prints its report and this line, runs no sshfs, and exits with status 1:"});
    value_line(fd, "  ", check.mount_refused->text);
    return false;
  }
  const bool starts = check.plan.nul_in.empty();
  if (check.mounted) {
    line(fd, {tool_name, " prints its report and \"!!! Already mounted\", and runs no sshfs.",
              starts ? " Unmounted, it would run:" : ""});
  } else {
    line(fd, {tool_name, starts ? " prints its report and runs sshfs:"
                                : " prints its report and tries to start sshfs, which fails:"});
  }
  if (starts) return true;
  // No command that holds a NUL byte can be shown for pasting: a shell
  // would cut the word there.
  line(fd, {"its ", check.plan.nul_in, " holds a NUL byte, which no argument of a program can hold. It prints"});
  line(fd, {"\"mount_sshfs() failed with\" and \"fork/exec\", the path of sshfs and \": invalid argument\"."});
  return false;
}

// The sshfs command, then the ssh -G command that shows the options the ssh
// that sshfs starts will use. Each is built, written and gone before the
// next, since each holds the host name once more.
void explain_commands(const AliasCheck& check, std::string_view alias, int fd) {
  const SshfsTarget target = sshfs_target(alias, check.host);
  std::string remote;
  {
    const SshfsArguments args = sshfs_arguments(target, check.host.settings[kPort], check.mount);
    OutputLine sshfs;
    sshfs.text("  ");
    sshfs.word("sshfs");
    args.apply([&](const auto&... words) { (sshfs.word(words), ...); });
    sshfs.write(fd);
    // What sshfs hands ssh as the host: the remote up to ":/", without
    // the brackets around it.
    remote = args.encoded.remote.substr(0, args.encoded.remote.size() - 2);
    if (remote.starts_with('[')) remote = remote.substr(1, remote.size() - 2);
  }
  line(fd, {"The ssh that sshfs starts gets these options; ssh -G shows every setting it then uses:"});
  OutputLine ssh;
  ssh.text("  ");
  ssh.words({"ssh", "-G"});
  for (const std::string_view w : kForcedSshOptions) ssh.word(w);
  ssh.words({"-x", "-a", "-oClearAllForwardings=yes"});
  ssh.owned_word(concat({"-oPort=", check.host.settings[kPort]}));
  // sshfs passes IdentityFile and HostName on unescaped.
  if (target.ifile_given) ssh.owned_word(concat({"-oIdentityFile=", target.ifile}));
  ssh.owned_word(ssh_hostname_option(target.hostname));
  if (target.keepalive)
    for (const std::string_view option : kKeepaliveOptions) ssh.owned_word(concat({"-o", option}));
  ssh.words({"-2", "-s", "--", remote, "sftp"});
  ssh.write(fd);
}

// The settings that stop the run, and what may be amiss in the files.
void explain_stop(const AliasCheck& check, std::string_view tool, std::string_view tool_name, int fd) {
  std::vector<std::string_view> missing;
  for (size_t i = 0; i < kReportedSettings; ++i)
    if (kSettingTable[i].required && check.host.settings[i].empty()) missing.push_back(kSettingTable[i].display);
  std::string listed;  // "A", "A and B", "A, B and C"
  for (size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) listed += i + 1 == missing.size() ? " and " : ", ";
    listed += missing[i];
  }
  line(fd, {tool_name, " ", stops_with(check.plan.line), ": ", listed, missing.size() == 1 ? " has" : " have",
            " no value for ", tool, "."});
  if (check.host.settings[kHostName].empty())
    line(fd, {"Give HostName in a Host section for the alias: hostmount does not take the alias itself."});
  if (check.host.settings[kUser].empty())
    line(fd, {"Give User in a Host section for the alias: hostmount does not take your login name."});
  if (!check.notes.hidden_in.empty()) {
    line(fd, {"A Host line in ", shown(check.notes.hidden_in), " names ", tool,
              ", but that file is read through an Include in the section of another host in ",
              shown(check.notes.included_by), ": it is searched only for that host."});
  } else if (!check.notes.named) {
    line(fd, {"No Host line names ", tool, " as written (patterns are compared case-sensitively)."});
  }
}

}  // namespace

AliasCheck check_alias(const ConfigPaths& paths, std::string_view alias) {
  AliasCheck check;
  Result<FoundSettings> found = find_settings(paths, alias, {}, {.failure = &check.failure, .alias = &check.notes});
  check.load_error = std::move(found.err);
  if (!check.load_error) {
    for (size_t i = 0; i < kReportedSettings; ++i) {
      const std::string& value = found.value.user[i].empty() ? found.value.system[i] : found.value.user[i];
      // Kept only when invalid: a valid value is the setting's own.
      if (!value.empty() && !setting_value_valid(static_cast<Setting>(i), value)) check.invalid[i] = value;
    }
    check.host = alias_settings(std::move(found.value), alias);
  }
  // After a load failure hostmount's values are empty.
  check.plan = plan_run(alias, check.host);
  if (check.plan.step != RunStep::go_on) return check;
  check.mount = mount_dir_path(check.host.settings[kHostName]);
  // From outside: a hung mount there is not entered.
  struct statx st;
  check.mount_exists = stat_outside(check.mount.c_str(), true, st) != ENOENT;
  if (!check.mount_exists) return check;
  Result<bool> state = is_mounted(check.mount);
  check.mounted = state.value;
  check.mount_state_error = std::move(state.err);
  if (check.mounted)
    check.mount_source = mounted_source(check.mount);
  else
    check.mount_refused = refuse_mount_dir(check.mount);
  return check;
}

void explain(AliasCheck& check, std::string_view alias, int fd) {
  const std::string tool = shown(alias);
  const std::string tool_name = "hostmount " + tool;
  if (check.load_error) {
    value_line(fd, "The configuration does not load: ", check.load_error->text);
    if (check.failure.line > 0)
      line(fd, {"  at line ", std::to_string(check.failure.line), " of ", shown(check.failure.file)});
    line(fd, {tool_name, " ", stops_with(check.plan.line), ", as it does for every alias while the configuration"});
    line(fd, {"does not load."});
    return;
  }
  if (!check.notes.any_file)
    line(fd, {"No configuration file exists: hostmount reads ~/.ssh/config and /etc/ssh/ssh_config."});
  for (size_t i = 0; i < kReportedSettings; ++i) setting_line(fd, check, i);
  if (check.plan.step == RunStep::go_on) {
    if (explain_mount(check, tool_name, fd)) explain_commands(check, alias, fd);
  } else if (check.plan.step == RunStep::refuse) {
    line(fd, {tool_name, " stops before it creates or runs anything (status ", std::to_string(kStopStatus),
              "), with this line:"});
    line(fd, {"  ", check.plan.line});
  } else {
    explain_stop(check, tool, tool_name, fd);
  }
  if (check.host.settings[kPort].empty())
    line(fd, {"With no usable Port, the report shows none and sshfs gets an empty -p."});
  if (check.plan.step != RunStep::go_on) return;
  if (check.host.ifile_given) {
    line(fd, {"sshfs hands ssh this IdentityFile, which it tries as for ssh ", tool, "."});
  } else {
    line(fd, {"No file gives IdentityFile: the report shows the built-in default, sshfs hands ssh no"});
    line(fd, {"IdentityFile, and ssh tries its own default keys (~/.ssh/id_rsa, ~/.ssh/id_ecdsa,"});
    line(fd, {"~/.ssh/id_ed25519, ...) as for ssh ", tool, "."});
  }
}
