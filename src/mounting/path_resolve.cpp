#include "mounting/path_resolve.h"

#include <errno.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string_view>

#include "common/errno_text.h"
#include "common/path.h"
#include "mounting/outside_stat.h"

namespace {

// A relative path from the root: taken from the working directory, which
// getcwd gives free of links. Nothing is cleaned, since a ".." may only be
// applied once the links before it are resolved.
Result<std::string> from_working_directory(const std::string& path) {
  char* cwd = ::getcwd(nullptr, 0);
  if (cwd == nullptr) return system_error("getcwd", "", errno);
  std::string joined = std::string(cwd) + "/" + path;
  ::free(cwd);
  return joined;
}

// The lstat error for the name dest/component, made without building the
// name apart: a component may be as large as a value.
Error lstat_error(std::string_view dest, std::string_view component, int err) {
  const std::string what = errno_description(err);
  const std::string_view slash = dest.back() == '/' ? "" : "/";
  std::string text;
  text.reserve(6 + dest.size() + slash.size() + component.size() + 2 + what.size());
  text.append("lstat ").append(dest).append(slash).append(component).append(": ").append(what);
  return Error{std::move(text)};
}

Result<std::string> read_link(const std::string& path) {
  std::string target(PATH_MAX, '\0');
  for (;;) {
    const ssize_t n = ::readlink(path.c_str(), target.data(), target.size());
    if (n < 0) return system_error("readlink", path, errno);
    if (static_cast<size_t>(n) < target.size()) {
      target.resize(static_cast<size_t>(n));
      return target;
    }
    target.resize(target.size() * 2);
  }
}

}  // namespace

Result<std::string> resolve_path(const std::string& path) {
  // The kernel finds nothing at the empty path.
  if (path.empty()) return system_error("lstat", "", ENOENT);
  // The walk the kernel makes: rest[pos:] is still to walk; dest is what has
  // been resolved so far and never holds a link, so a ".." takes it up to
  // the directory that holds it, wherever the links before led. An absolute
  // path, as a mount directory is, is walked where it lies: it is copied
  // only once a link is followed.
  std::string owned;
  std::string_view rest = path;
  if (path[0] != '/') {
    Result<std::string> absolute = from_working_directory(path);
    if (absolute.err) return absolute;
    owned = std::move(absolute.value);
    rest = owned;
  }
  std::string dest = "/";
  size_t pos = 0;
  int links = 0;
  while (pos < rest.size()) {
    while (pos < rest.size() && rest[pos] == '/') ++pos;
    size_t end = pos;
    while (end < rest.size() && rest[end] != '/') ++end;
    const std::string_view component = rest.substr(pos, end - pos);
    if (component.empty()) break;
    if (component == "." || component == "..") {
      if (component == "..") dest.resize(parent_dir(dest).size());
      pos = end;
      continue;
    }

    // The kernel would see a NUL byte cut the name short: refused instead;
    // so is a name longer than the kernel takes, as it would answer.
    if (component.find('\0') != std::string_view::npos) return lstat_error(dest, component, EINVAL);
    if (dest.size() + (dest.back() == '/' ? 0 : 1) + component.size() >= PATH_MAX)
      return lstat_error(dest, component, ENAMETOOLONG);
    std::string candidate = dest;
    if (candidate.back() != '/') candidate += '/';
    candidate += component;
    // From outside: a mount on the component, perhaps hung, is not entered.
    struct statx st;
    if (const int err = stat_outside(candidate.c_str(), false, st)) return system_error("lstat", candidate, err);
    if (!S_ISLNK(st.stx_mode)) {
      if (!S_ISDIR(st.stx_mode) && end < rest.size()) return Error{errno_description(ENOTDIR)};
      dest = std::move(candidate);
      pos = end;
      continue;
    }

    if (++links > kMaxLinksFollowed) return system_error("", candidate, ELOOP);
    Result<std::string> target = read_link(candidate);
    if (target.err) return target;
    // The target takes the link's place; a relative one starts from dest,
    // the directory that holds the link.
    if (!target.value.empty() && target.value[0] == '/') dest.assign(1, '/');
    target.value.append(rest.substr(end));
    owned = std::move(target.value);
    rest = owned;
    pos = 0;
  }

  struct statx st;
  if (const int err = stat_outside(dest.c_str(), true, st)) return system_error("stat", dest, err);
  return dest;
}
