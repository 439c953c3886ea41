#include "host_settings/lookup.h"

#include "common/path.h"
#include "host_settings/config_loader.h"
#include "host_settings/config_search.h"
#include "host_settings/home_dir.h"

namespace {

const ConfigSet& configuration() {
  static const ConfigSet config = [] {
    const std::string& home = config_home();
    return load_config({join_path({home, ".ssh", "config"}), "/etc/ssh/ssh_config", home});
  }();
  return config;
}

}  // namespace

std::string lookup_setting(const std::string& alias, const std::string& keyword) {
  return resolve_setting(configuration(), alias, keyword);
}
