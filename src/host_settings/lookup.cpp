#include "host_settings/lookup.h"

#include <algorithm>
#include <charconv>
#include <cstdint>

#include "common/path.h"
#include "host_settings/config_line.h"
#include "host_settings/home_dir.h"

namespace {

// <home>/.ssh/config; "" (no file) for a home that is not absolute, as an
// empty home field gives: a relative one would be taken from whatever
// directory the program was started in, and whoever owns that directory
// would choose the host, the user and the identity file.
std::string user_file(const std::string& home) {
  if (!home.starts_with('/')) return "";
  return join_path({home, ".ssh", "config"});
}

// hostname with "%h" replaced by the alias in ASCII lower case (ssh lowers
// the name it was given before it expands) and "%%" by "%", read from left
// to right. Any other "%" sequence stays as written: ssh refuses it, so no
// meaning of ours could be the right one.
std::string expand_hostname_tokens(std::string_view hostname, std::string_view alias) {
  std::string out;
  out.reserve(hostname.size());
  for (size_t i = 0; i < hostname.size(); ++i) {
    const char next = i + 1 < hostname.size() ? hostname[i + 1] : '\0';
    if (hostname[i] == '%' && next == 'h') {
      for (const char ch : alias) out += ascii_lower(ch);
      ++i;
    } else if (hostname[i] == '%' && next == '%') {
      out += '%';
      ++i;
    } else {
      out += hostname[i];
    }
  }
  return out;
}

}  // namespace

Result<ResolvedHost> resolve_host(std::string_view alias) {
  return resolve_settings(config_paths(), alias, lookup_limits());
}

bool wants_keepalive(const HostSettings& settings) {
  return settings[kServerAliveInterval].empty() && settings[kServerAliveCountMax].empty();
}

bool has_required_settings(const HostSettings& settings) {
  return std::ranges::all_of(kSettingTable,
                             [&](const SettingInfo& row) { return !row.required || !settings[row.setting].empty(); });
}

ConfigPaths config_paths() {
  const std::string& home = config_home();
  return {user_file(home), "/etc/ssh/ssh_config", home};
}

bool setting_value_valid(Setting s, std::string_view value) {
  switch (kSettingTable[s].rule) {
    case ValueRule::any: return true;
    case ValueRule::unsigned_number: {
      // from_chars takes no sign, blank or base prefix for an unsigned type,
      // and fails on overflow; the whole value must be read.
      uint64_t n = 0;
      const char* end = value.data() + value.size();
      const auto [at, err] = std::from_chars(value.data(), end, n);
      return err == std::errc() && at == end;
    }
  }
  return false;
}

ResolvedHost alias_settings(FoundSettings found, std::string_view alias) {
  ResolvedHost host;
  for (size_t i = 0; i < kSettings; ++i) {
    const auto s = static_cast<Setting>(i);
    std::string& value = found.user[i].empty() ? found.system[i] : found.user[i];
    if (value.empty()) {
      host.settings[i] = kSettingTable[i].fallback;
    } else if (setting_value_valid(s, value)) {
      host.settings[i] = std::move(value);
      host.ifile_given |= s == kIdentityFile;
    }
  }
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
