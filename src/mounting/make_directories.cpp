#include "mounting/make_directories.h"

#include <errno.h>
#include <sys/stat.h>

#include "common/errno_text.h"

namespace {

Error mkdir_error(const std::string& path, int err) { return Error{"mkdir " + path + ": " + errno_description(err)}; }

}  // namespace

MaybeError make_directories(const std::string& path, mode_t mode) {
  struct stat st;
  if (::stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return std::nullopt;
    return mkdir_error(path, ENOTDIR);
  }

  // The parent: drop trailing slashes, the last component and the slash
  // before it.
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  if (end > 1) {
    if (MaybeError err = make_directories(path.substr(0, end - 1), mode)) return err;
  }

  if (::mkdir(path.c_str(), mode) != 0) {
    const int err = errno;
    // Another process may have created it meanwhile.
    if (::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return std::nullopt;
    return mkdir_error(path, err);
  }
  return std::nullopt;
}
