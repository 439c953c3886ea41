#include "host_settings/lookup.h"

#include <vector>

#include "common/path.h"
#include "host_settings/config_line.h"
#include "host_settings/home_dir.h"
#include "host_settings/setting_rules.h"

namespace {

// The keywords of a run, folded, in the order the program asks for them.
const std::vector<std::string>& run_keys() {
  static const std::vector<std::string> keys = {"hostname", "user", "port", "identityfile"};
  return keys;
}

struct Remembered {
  bool failed = false;
  bool have_run = false;
  std::string alias;
  std::vector<std::string> values;  // for run_keys()
};

// <home>/.ssh/config; "" (no file) for a home that is not absolute, as an
// empty home field gives: a relative one would be taken from whatever
// directory the program was started in, and whoever owns that directory
// would choose the host, the user and the identity file.
std::string user_file(const std::string& home) {
  if (!home.starts_with('/')) return "";
  return join_path({home, ".ssh", "config"});
}

Result<std::vector<std::string>> resolve_here(const std::string& alias, const std::vector<std::string>& keys) {
  LoadLimits limits;
#ifdef HOSTMOUNT_READ_BUFFER
  limits.buffer_size = HOSTMOUNT_READ_BUFFER;  // a test build's
#endif
  return resolve_settings(config_paths(), alias, keys, limits);
}

}  // namespace

Result<std::vector<std::string>> resolve_settings(const ConfigPaths& paths, std::string_view alias,
                                                  const std::vector<std::string>& keywords, const LoadLimits& limits) {
  std::vector<std::string> keys;
  keys.reserve(keywords.size());
  for (const std::string& keyword : keywords) keys.push_back(fold_keyword(keyword));
  Result<FoundSettings> pass = find_settings(paths, alias, keys, limits);
  if (pass.err) return *pass.err;
  // Moved, not copied: a value may be as large as the files.
  return settled_values(keys, std::move(pass.value));
}

ConfigPaths config_paths() {
  const std::string& home = config_home();
  return {user_file(home), "/etc/ssh/ssh_config", home};
}

std::vector<std::string> settled_values(const std::vector<std::string>& keys, FoundSettings found) {
  std::vector<std::string> values(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) {
    std::string& value = !found.user[i].empty() ? found.user[i] : found.system[i];
    if (!value.empty()) {
      if (setting_value_valid(keys[i], value)) values[i] = std::move(value);
    } else {
      values[i] = setting_default(keys[i]).value_or("");
    }
  }
  return values;
}

const std::string& lookup_setting(const std::string& alias, const std::string& keyword) {
  static Remembered run;
  static const std::string none;
  static std::string other;  // the last value of another keyword or alias
  if (run.failed) return none;
  const std::string key = fold_keyword(keyword);
  const std::vector<std::string>& keys = run_keys();
  size_t index = 0;
  while (index < keys.size() && keys[index] != key) ++index;
  if (index < keys.size() && run.have_run && run.alias == alias) return run.values[index];
  if (index < keys.size() && !run.have_run) {
    Result<std::vector<std::string>> values = resolve_here(alias, keys);
    run.failed = values.err.has_value();
    if (run.failed) return none;
    run.values = std::move(values.value);
    run.have_run = true;
    run.alias = alias;
    return run.values[index];
  }
  Result<std::vector<std::string>> values = resolve_here(alias, {keyword});
  run.failed = values.err.has_value();
  if (run.failed) return none;
  other = std::move(values.value.front());
  return other;
}
