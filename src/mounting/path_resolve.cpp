#include "mounting/path_resolve.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "common/errno_text.h"
#include "common/path.h"

namespace {

Error system_error(std::string_view operation, const std::string& path, int err) {
  std::string text(operation);
  if (!text.empty()) text += ' ';
  return Error{text + path + ": " + errno_description(err)};
}

ResolvedPath absolute_path(const std::string& path) {
  if (!path.empty() && path[0] == '/') return {clean_path(path), std::nullopt};
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return {"", Error{"getcwd: " + errno_description(errno)}};
  std::string joined = std::string(cwd) + "/" + path;
  ::free(cwd);
  return {clean_path(joined), std::nullopt};
}

// dest without its last component; "/" stays "/".
void drop_last(std::string& dest) {
  const size_t slash = dest.rfind('/');
  dest.resize(slash == 0 ? 1 : slash);
}

std::string read_link(const std::string& path, int& err) {
  std::string target(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) {
      err = errno;
      return "";
    }
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

ResolvedPath resolve_path(const std::string& path) {
  ResolvedPath absolute = absolute_path(path);
  if (absolute.err) return absolute;

  // rest[pos:] is still to walk; dest is what has been resolved so far and
  // never holds a link, so ".." can be applied to it lexically.
  std::string rest = std::move(absolute.path);
  std::string dest = "/";
  size_t pos = 0;
  int links = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && rest[pos] == '/') ++pos;
    size_t end = pos;
    while (end < rest.size() && rest[end] != '/') ++end;
    const std::string_view component = std::string_view(rest).substr(pos, end - pos);
    if (component.empty()) break;
    if (component == "." || component == "..") {
      if (component == "..") drop_last(dest);
      pos = end;
      continue;
    }

    std::string candidate = dest;
    if (candidate.back() != '/') candidate += '/';
    candidate += component;
    // The kernel would see a NUL byte cut the name short: refused instead.
    if (component.find('\0') != std::string_view::npos) return {"", system_error("lstat", candidate, EINVAL)};
    struct stat st;
    if (::lstat(candidate.c_str(), &st) != 0) return {"", system_error("lstat", candidate, errno)};
    if (!S_ISLNK(st.st_mode)) {
      if (!S_ISDIR(st.st_mode) && end < rest.size()) return {"", Error{errno_description(ENOTDIR)}};
      dest = std::move(candidate);
      pos = end;
      continue;
    }

    if (++links > kMaxLinksFollowed) return {"", system_error("", candidate, ELOOP)};
    int err = 0;
    std::string target = read_link(candidate, err);
    if (err != 0) return {"", system_error("readlink", candidate, err)};
    // The target takes the link's place; a relative one starts from dest,
    // the directory that holds the link.
    if (!target.empty() && target[0] == '/') dest.assign(1, '/');
    target.append(rest, end);
    rest = std::move(target);
    pos = 0;
  }

  struct stat st;
  if (::stat(dest.c_str(), &st) != 0) return {"", system_error("stat", dest, errno)};
  return {dest, std::nullopt};
}
