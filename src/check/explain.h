// Why hostmount stops for an alias, or what it mounts: the settings it
// finds and the file and line each comes from, or where the load of the
// configuration fails; the mount state and the commands it would run.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "host_settings/config_pass.h"
#include "mounting/run_plan.h"

struct AliasCheck {
  MaybeError load_error;  // host is empty then
  LoadFailure failure;
  AliasNotes notes;
  // What a file gave for a setting reported where it is not valid; "" else.
  std::array<std::string, kReportedSettings> invalid;
  ResolvedHost host;  // what hostmount uses
  RunPlan plan;       // what hostmount does with it: stop after a load failure

  // Only where the plan goes on: the mount directory, and what stands
  // there as hostmount tells it.
  std::string mount;
  bool mount_exists = false;
  bool mounted = false;
  std::optional<std::string> mount_source;  // as the mount table records it
  MaybeError mount_state_error;
  MaybeError mount_refused;  // what hostmount prints in place of running sshfs
};

AliasCheck check_alias(const ConfigPaths& paths, std::string_view alias);

// Writes the explanation to fd. What is written is let go of on the way:
// the host name may be as large as the files.
void explain(AliasCheck& check, std::string_view alias, int fd);
