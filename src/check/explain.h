// Why hostmount stops for an alias, or what it mounts: the settings it
// finds and where they come from, or where the load of the configuration
// fails.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/config_pass.h"

// One of the settings the tool asks for.
struct CheckedSetting {
  std::string keyword;  // as the tool names it: "HostName"
  std::string value;    // what the tool uses: "" for no usable value
  std::string file;     // the top-level file that gave it; "" for none
  std::string found;    // what that file gave, also when it is invalid
};

struct AliasCheck {
  MaybeError load_error;                 // every lookup is empty then
  LoadFailure failure;                   // where the load failed
  std::vector<CheckedSetting> settings;  // HostName, User, Port, IdentityFile
  bool named = false;                    // some Host line names the alias as it is (looked at when a setting lacks)
};

AliasCheck check_alias(const ConfigPaths& paths, std::string_view alias);

// Whether the tool prints its report for the alias checked.
bool check_passes(const AliasCheck& check);

// The explanation, one element per line.
std::vector<std::string> explain(const AliasCheck& check, std::string_view alias);
