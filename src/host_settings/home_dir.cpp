#include "host_settings/home_dir.h"

#include <errno.h>
#include <pwd.h>
#include <stdlib.h>
#include <unistd.h>

#include <vector>

namespace {

std::string find_home() {
  long hint = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(hint > 0 ? static_cast<size_t>(hint) : 1024);
  for (;;) {
    struct passwd entry;
    struct passwd* found = nullptr;
    const int err = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    if (err == ERANGE && buffer.size() < (size_t{1} << 24)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    // An entry counts even with an empty home field.
    if (err == 0 && found != nullptr) return found->pw_dir ? found->pw_dir : "";
    break;
  }
  const char* home = ::getenv("HOME");
  return home ? home : "";
}

}  // namespace

const std::string& config_home() {
  static const std::string home = find_home();
  return home;
}
