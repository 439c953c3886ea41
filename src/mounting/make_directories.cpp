#include "mounting/make_directories.h"

#include <errno.h>
#include <limits.h>
#include <sys/stat.h>

#include <vector>

#include "common/path.h"
#include "mounting/outside_stat.h"

namespace {

// path with the prefixes handed to the system as C strings in place: a NUL
// written after the prefix for the time of the call, so that no prefix is
// copied. Only as much of the path as the kernel takes is held, since a
// longer prefix is refused unseen. nul is where the first NUL byte of the
// path itself lies.
struct Prefixes {
  Prefixes(std::string_view path, size_t nul_) : buffer(path.substr(0, PATH_MAX)), nul(nul_) {}

  std::string buffer;
  size_t nul;

  // A prefix that holds a NUL byte is refused with EINVAL, as the kernel
  // would see it cut short, and one too long for the kernel with
  // ENAMETOOLONG, as the kernel would answer.
  int refusal(size_t length) const {
    if (length > nul) return EINVAL;
    if (length >= PATH_MAX) return ENAMETOOLONG;
    return 0;
  }

  // call(prefix) gives 0 or an errno value; so does a prefix refused.
  template <typename Call>
  int on(size_t length, Call call) {
    if (const int refused = refusal(length)) return refused;
    const char saved = buffer[length];
    buffer[length] = '\0';
    const int err = call(buffer.c_str());
    buffer[length] = saved;
    return err;
  }
};

int result(int r) { return r == 0 ? 0 : errno; }

}  // namespace

MaybeError make_directories(const std::string& path, mode_t mode) {
  Prefixes p(path, path.find('\0'));
  // Seen from outside: a mount on the path, perhaps hung, is not entered.
  struct statx st;
  const auto examine = [&](const char* prefix) { return stat_outside(prefix, true, st); };

  // Walk up until a prefix exists, noting the length of each missing one.
  // The root and the working directory are never missing. Of the prefixes
  // that are refused, all longer than the others, only the shortest is
  // noted: creating it is where the work ends. So the lengths noted are
  // bounded by what the kernel takes, not by the path.
  const std::string_view whole = path;
  std::vector<size_t> missing;
  size_t refused = 0;  // the shortest prefix refused, if any
  for (size_t length = path.size();;) {
    if (p.refusal(length) != 0) {
      refused = length;
    } else if (p.on(length, examine) == 0) {
      if (S_ISDIR(st.stx_mode)) break;
      return system_error("mkdir", whole.substr(0, length), ENOTDIR);
    } else {
      missing.push_back(length);
    }
    const std::string_view parent = parent_dir(whole.substr(0, length));
    if (parent.empty() || parent == "/") break;
    length = parent.size();
  }

  // Create them outermost first; one that cannot be made ends the work.
  for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
    const int err = p.on(*it, [&](const char* prefix) { return result(::mkdir(prefix, mode)); });
    if (err == 0) continue;
    // Another process may have created it meanwhile.
    if (p.on(*it, [&](const char* prefix) { return stat_outside(prefix, false, st); }) == 0 && S_ISDIR(st.stx_mode))
      continue;
    return system_error("mkdir", whole.substr(0, *it), err);
  }
  if (refused != 0) return system_error("mkdir", whole.substr(0, refused), p.refusal(refused));
  return std::nullopt;
}
