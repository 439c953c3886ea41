#include "host_settings/lookup.h"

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

Result<HostSettings> resolve_host(std::string_view alias) {
  return resolve_settings(config_paths(), alias, lookup_limits());
}

bool has_required_settings(const HostSettings& settings) {
  return !settings[kHostName].empty() && !settings[kUser].empty() && !settings[kIdentityFile].empty();
}

ConfigPaths config_paths() {
  const std::string& home = config_home();
  return {user_file(home), "/etc/ssh/ssh_config", home};
}

HostSettings settled_values(FoundSettings found) {
  HostSettings values;
  for (size_t i = 0; i < kSettings; ++i) {
    std::string& value = !found.user[i].empty() ? found.user[i] : found.system[i];
    const auto s = static_cast<Setting>(i);
    if (!value.empty()) {
      if (setting_value_valid(s, value)) values[i] = std::move(value);
    } else {
      values[i] = setting_default(s);
    }
  }
  return values;
}

Result<HostSettings> resolve_settings(const ConfigPaths& paths, std::string_view alias, const LoadLimits& limits) {
  Result<FoundSettings> pass = find_settings(paths, alias, limits);
  if (pass.err) return *pass.err;
  HostSettings values = settled_values(std::move(pass.value));
  // A value without "%" is kept as it is: it may be as large as the files.
  std::string& hostname = values[kHostName];
  if (hostname.find('%') != std::string::npos) hostname = expand_hostname_tokens(hostname, alias);
  return values;
}
