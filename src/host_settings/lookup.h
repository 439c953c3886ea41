// Resolving an SSH host alias into its settings through the user's and the
// system's OpenSSH client configuration.
#pragma once

#include <string_view>

#include "common/error.h"
#include "host_settings/config_pass.h"

// An alias's settings (the table of settings.h), and whether a file of the
// configuration gives its IdentityFile: only such a one is forced on ssh,
// which otherwise tries its own default keys, as for `ssh ALIAS`.
struct ResolvedHost {
  HostSettings settings;
  bool ifile_given = false;
  bool operator==(const ResolvedHost&) const = default;
};

// The settings of `alias` from the files of config_paths, in one pass
// (find_settings), as alias_settings settles them; a load failure gives its
// error, and empty values.
Result<ResolvedHost> resolve_host(std::string_view alias);

// Whether the settings are enough for a run: a value for each that the
// table marks required (an empty port is handed on as it is).
bool has_required_settings(const HostSettings& settings);

// Whether sshfs is to be given a keepalive of its own: not when either file
// sets a ServerAlive setting for the alias, since ssh then takes the user's.
bool wants_keepalive(const HostSettings& settings);

// The files resolve_host reads: <home>/.ssh/config and /etc/ssh/ssh_config,
// the home as config_home gives it.
ConfigPaths config_paths();

// The settings of `alias` from what a pass found for it: each the user
// file's value if it gives one, else the system file's, either only when
// valid ("" when not); else the built-in default. HostName's tokens are
// expanded as ssh expands them. Values are moved: one may be as large as
// the files.
ResolvedHost alias_settings(FoundSettings found, std::string_view alias);

// Whether a value found for the setting may be used, by its row's rule.
bool setting_value_valid(Setting s, std::string_view value);

// The bounds resolve_host loads with: the defaults of LoadLimits. A test
// build of the tool links a definition of its own in place of
// lookup_limits.cpp, to read through a tiny buffer.
LoadLimits lookup_limits();

// resolve_host with the files given.
Result<ResolvedHost> resolve_settings(const ConfigPaths& paths, std::string_view alias, const LoadLimits& limits = {});
