// hostmount: mount the root of an SSH host, named by its alias, on
// ~/Servers/<hostname> with sshfs, and optionally open it in the editor.

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "cli/flag_parser.h"
#include "common/concat.h"
#include "common/out_of_memory.h"
#include "common/output.h"
#include "host_settings/lookup.h"
#include "mounting/commands.h"
#include "mounting/mount_dir.h"
#include "mounting/mount_lock.h"
#include "mounting/mount_state.h"
#include "mounting/run_plan.h"

namespace {

// Exit statuses.
constexpr int kOk = 0;
constexpr int kCommandFailed = 1;  // sshfs or the editor failed; also kOutOfMemoryStatus
constexpr int kBadCommandLine = 2;
// kStopStatus (3): a setting without a value, or a value refused (run_plan.h).
constexpr int kNoAlias = 80;

// After "!!! Already mounted": names what is mounted there when it is not
// what this run would mount, by its source as sshfs records it (the remote
// it was handed), so that another alias of the same host name is not taken
// for this one.
void say_whose_mount(std::string_view alias, const ResolvedHost& host, const std::string& mount) {
  const std::optional<std::string> source = mounted_source(mount);
  if (!source) return;
  const SshfsTarget target = sshfs_target(alias, host);
  const std::string remote = sshfs_encoded(target).remote;
  if (*source == remote || *source == concat({target.user, "@", target.hostname, ":/"})) return;
  print_line({"Mounted there is", *source, concat({"(not ", remote, ")"})});
}

// The alias the command line names, or the status to end the run with
// (help, a bad option, no alias).
struct CommandLine {
  std::string alias;
  std::optional<int> status;
};

CommandLine read_command_line(int argc, char** argv, bool& eFlag) {
  const BoolOption options[] = {
      {"e", &eFlag, "open mountpoint in your editor"},
  };
  const std::string program = argc > 0 ? argv[0] : "hostmount";
  const std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);

  ParsedCommandLine parsed = parse_flags(options, arguments);
  switch (parsed.outcome) {
    case ParsedCommandLine::Outcome::help: print_usage(program, options); return {{}, kOk};
    case ParsedCommandLine::Outcome::error:
      write_line(STDERR_FILENO, {parsed.message});
      print_usage(program, options);
      return {{}, kBadCommandLine};
    case ParsedCommandLine::Outcome::ok: break;
  }
  if (parsed.args.empty()) {
    print_line({"No hostname specified."});
    return {{}, kNoAlias};
  }
  return {std::move(parsed.args.front()), std::nullopt};
}

void print_report(const HostSettings& s, const std::string& mount) {
  print_line({"Hostname:\t", s[kHostName]});
  print_line({"User:\t\t", s[kUser]});
  print_line({"Port:\t\t", s[kPort]});
  print_line({"Ifile:\t\t", s[kIdentityFile]});
  print_line({"Mount:\t\t", mount});
  print_line({"---"});
}

// Whether something is mounted on mount. A mount state that cannot be told
// counts as not mounted. The error is gone once printed: its text may be as
// large as the mount directory.
bool mounted_on(const std::string& mount) {
  const Result<bool> state = is_mounted(mount);
  if (state.err) print_mount_state_failure(*state.err);
  return state.value;
}

// Mounts the alias's host on mount unless something is mounted there or the
// directory is refused; false when sshfs failed or was not run for a refusal.
bool mount_unless_mounted(std::string_view alias, const ResolvedHost& host, const std::string& mount) {
  if (mounted_on(mount)) {
    print_line({"!!! Already mounted"});
    say_whose_mount(alias, host, mount);
    return true;
  }
  if (const MaybeError refused = refuse_mount_dir(mount)) {
    // As after a failed mount.
    print_line({refused->text});
    return false;
  }
  return mount_sshfs(alias, host, mount);
}

}  // namespace

int main(int argc, char** argv) {
  end_run_when_out_of_memory();
  // The value of -e: written only while the command line is parsed.
  bool eFlag = false;
  const CommandLine command_line = read_command_line(argc, argv, eFlag);
  if (command_line.status) return *command_line.status;
  const std::string& alias = command_line.alias;

  // A configuration that does not load gives empty values.
  const Result<ResolvedHost> settings = resolve_host(alias);
  // Nothing is created or run for a value that stops the run.
  if (const RunPlan plan = plan_run(alias, settings.value); plan.step != RunStep::go_on) {
    print_line({plan.line});
    return kStopStatus;
  }

  const std::string mount = verify_mount_dir(settings.value.settings[kHostName]);
  print_report(settings.value.settings, mount);

  // Runs for this directory take turns from the check to the end of sshfs,
  // so that two at once leave one mount: the later one finds it.
  const int lock = lock_mount_dir(mount);
  bool commands_ok = mount_unless_mounted(alias, settings.value, mount);
  unlock_mount_dir(lock);
  if (!run_editor(mount, eFlag)) commands_ok = false;

  return commands_ok ? kOk : kCommandFailed;
}
