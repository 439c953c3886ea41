#include "mounting/environment.h"

#include <string_view>
#include <unordered_map>

namespace {

std::string_view env_name(std::string_view entry) { return entry.substr(0, entry.find('=')); }

}  // namespace

std::vector<std::string> dedup_environment(const std::vector<std::string>& env) {
  std::unordered_map<std::string_view, size_t> last;
  for (size_t i = 0; i < env.size(); ++i) last[env_name(env[i])] = i;
  std::vector<std::string> out;
  out.reserve(last.size());
  for (size_t i = 0; i < env.size(); ++i) {
    if (last[env_name(env[i])] == i) out.push_back(env[i]);
  }
  return out;
}
