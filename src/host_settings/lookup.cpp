#include "host_settings/lookup.h"

#include <algorithm>
#include <iterator>

#include "common/path.h"
#include "host_settings/home_dir.h"
#include "host_settings/hostname_tokens.h"
#include "host_settings/lookup_limits.h"
#include "host_settings/setting_rules.h"

namespace {

// <home>/.ssh/config; "" (no file) for a home that is not absolute, as an
// empty home field gives: a relative one would be taken from whatever
// directory the program was started in, and whoever owns that directory
// would choose the host, the user and the identity file.
std::string user_file(const std::string& home) {
  if (!home.starts_with('/')) return "";
  return join_path({home, ".ssh", "config"});
}

}  // namespace

Result<ResolvedHost> resolve_host(std::string_view alias) {
  return resolve_settings(config_paths(), alias, lookup_limits());
}

bool wants_keepalive(const HostSettings& settings) {
  return settings[kServerAliveInterval].empty() && settings[kServerAliveCountMax].empty();
}

bool has_required_settings(const HostSettings& settings) {
  return std::all_of(std::begin(kSettingTable), std::end(kSettingTable),
                     [&](const SettingInfo& row) { return !row.required || !settings[row.setting].empty(); });
}

ConfigPaths config_paths() {
  const std::string& home = config_home();
  return {user_file(home), "/etc/ssh/ssh_config", home};
}

SettledFrom settled_from(Setting s, std::string_view user, std::string_view system) {
  const std::string_view value = !user.empty() ? user : system;
  if (value.empty()) return setting_default(s).empty() ? SettledFrom::nothing : SettledFrom::built_in;
  if (!setting_value_valid(s, value)) return SettledFrom::nothing;
  return !user.empty() ? SettledFrom::user_file : SettledFrom::system_file;
}

HostSettings settled_values(FoundSettings found) {
  HostSettings values;
  for (size_t i = 0; i < kSettings; ++i) {
    switch (settled_from(static_cast<Setting>(i), found.user[i], found.system[i])) {
      case SettledFrom::user_file: values[i] = std::move(found.user[i]); break;
      case SettledFrom::system_file: values[i] = std::move(found.system[i]); break;
      case SettledFrom::built_in: values[i] = setting_default(static_cast<Setting>(i)); break;
      case SettledFrom::nothing: break;
    }
  }
  return values;
}

bool identity_file_given(const FoundSettings& found) {
  const SettledFrom from = settled_from(kIdentityFile, found.user[kIdentityFile], found.system[kIdentityFile]);
  return from == SettledFrom::user_file || from == SettledFrom::system_file;
}

ResolvedHost alias_settings(FoundSettings found, std::string_view alias) {
  const bool given = identity_file_given(found);
  ResolvedHost host{settled_values(std::move(found)), given};
  // A value without "%" is kept as it is: it may be as large as the files.
  std::string& hostname = host.settings[kHostName];
  if (hostname.find('%') != std::string::npos) hostname = expand_hostname_tokens(hostname, alias);
  return host;
}

Result<ResolvedHost> resolve_settings(const ConfigPaths& paths, std::string_view alias, const LoadLimits& limits) {
  Result<FoundSettings> pass = find_settings(paths, alias, limits);
  if (pass.err) return *pass.err;
  return alias_settings(std::move(pass.value), alias);
}
