/*
 * Walks the environment twice: first to record the last index of each name, then to keep just the
 * entries at those indexes, so the survivors stay in their original order.
 */
#include "mounting/environment.h"

#include <string.h>

#include <string_view>
#include <unordered_map>

namespace {

std::string_view env_name(const char* entry) {
  const char* equals = ::strchr(entry, '=');
  return equals ? std::string_view(entry, static_cast<size_t>(equals - entry)) : std::string_view(entry);
}

}  // namespace

std::vector<char*> dedup_environment(char* const* env) {
  size_t count = 0;
  while (env[count] != nullptr) ++count;
  std::unordered_map<std::string_view, size_t> last;
  last.reserve(count);
  // Later entries overwrite earlier ones: A=1, B=2, A=3 leaves A at 2 and B at 1, so the result is
  // B=2, A=3, null.
  for (size_t i = 0; i < count; ++i) last[env_name(env[i])] = i;
  std::vector<char*> out;
  out.reserve(last.size() + 1);
  for (size_t i = 0; i < count; ++i) {
    if (last[env_name(env[i])] == i) out.push_back(env[i]);
  }
  out.push_back(nullptr);
  return out;
}
