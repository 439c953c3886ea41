// Why hostmount stops for an alias, or what it mounts: the settings it
// finds and the file and line each comes from, or where the load of the
// configuration fails; the mount state and the commands it would run.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/config_pass.h"
#include "mounting/run_plan.h"

// One of the settings the tool asks for.
struct CheckedSetting {
  std::string keyword;  // as the tool names it: "HostName"
  std::string value;    // what the tool uses: "" for no usable value
  std::string file;     // the file that gave it; "" for none
  uint64_t line = 0;    // its line there
  std::string found;    // what that file gave, also when it is invalid
};

struct AliasCheck {
  MaybeError load_error;                 // every lookup is empty then
  LoadFailure failure;                   // where the load failed
  bool no_files = false;                 // neither the user nor the system file exists
  std::vector<CheckedSetting> settings;  // HostName, User, Port, IdentityFile
  bool keepalive = true;                 // sshfs gets a keepalive of its own (wants_keepalive)
  bool named = false;                    // some Host line names the alias as it is (looked at when a setting lacks)
  // A file whose Host line names the alias but which is searched only for
  // other hosts, and the file whose Include in such a host's section reads
  // it; "" for none.
  std::string hidden_in, included_by;
  bool ifile_given = false;  // a file gives IdentityFile
  RunPlan plan;              // what hostmount does with the settings

  // Where the alias resolves: the mount directory, and whether something
  // is mounted on it, as hostmount tells it.
  std::string mount;
  bool mount_exists = false;
  bool mounted = false;
  std::optional<std::string> mount_source;  // what is mounted there, as the mount table records it
  MaybeError mount_state_error;
};

AliasCheck check_alias(const ConfigPaths& paths, std::string_view alias);

// Whether the tool goes on to its report for the alias checked.
bool check_passes(const AliasCheck& check);

// Writes the explanation to fd. Values are shown escaped where they would
// not print as themselves. What is written is let go of on the way: the
// host name may be as large as the files.
void explain(AliasCheck& check, std::string_view alias, int fd);
