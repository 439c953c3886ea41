#include "host_settings/include_files.h"

#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <stddef.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <unordered_set>

#include "common/concat.h"
#include "common/path.h"
#include "host_settings/file_name_pattern.h"

namespace {

// The ASCII bytes the element's matches begin with: its text up to the
// first special character or byte above 0x7F. Such a byte is a character of
// its own and meets only itself, so the matches in a sorted listing are the
// names with this prefix, which lie together.
std::string_view ascii_prefix(const ElementPattern& e) {
  size_t n = 0;
  while (n < e.text.size() && static_cast<unsigned char>(e.text[n]) < 0x80 &&
         std::string_view("*?[\\").find(e.text[n]) == std::string_view::npos)
    ++n;
  return std::string_view(e.text).substr(0, n);
}

// Not join_path: the result is not cleaned, since a ".." that the pattern
// names must be looked up as written (below a link it leads elsewhere).
std::string join(const std::string& dir, std::string_view name) {
  return concat({dir, dir.empty() || dir.ends_with('/') ? "" : "/", name});
}

// The names in a directory in byte order, without "." and ".."; none when
// it cannot be listed. getdents64 directly: opendir would add an fstat and
// a buffer of its own.
std::vector<std::string> list_directory(const std::string& dir) {
  std::vector<std::string> names;
  const int fd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return names;
  // Off the stack, which may be as small as a program that does nothing
  // needs; one run lists one directory at a time.
  alignas(8) static char buffer[16384];
  for (;;) {
    const ssize_t got = ::getdents64(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    for (ssize_t pos = 0; pos < got;) {
      dirent64 entry;
      ::memcpy(&entry, buffer + pos, offsetof(dirent64, d_name));
      const std::string_view name(buffer + pos + offsetof(dirent64, d_name));
      if (name != "." && name != "..") names.emplace_back(name);
      pos += entry.d_reclen;
    }
  }
  ::close(fd);
  std::sort(names.begin(), names.end());
  return names;
}

const std::vector<std::string>& listing(DirectoryListings& listings, const std::string& dir) {
  const auto found = listings.names.find(dir);
  if (found != listings.names.end()) return found->second;
  return listings.names.emplace(dir, list_directory(dir)).first->second;
}

bool exists(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

bool is_system_file(std::string_view path) { return clean_path(path).starts_with("/etc/ssh"); }

// Without an absolute home a relative piece of a user's file names nothing:
// it would be taken from whatever directory the program was started in.
std::optional<std::string> include_pattern(std::string_view piece, std::string_view including_file,
                                           std::string_view home) {
  if (piece.starts_with('/')) return std::string(piece);
  if (is_system_file(including_file)) return join_path({"/etc/ssh", piece});
  if (!home.starts_with('/')) return std::nullopt;
  return join_path({home, ".ssh", piece});
}

}  // namespace

MaybeError expand_include_pattern(std::string_view pattern, DirectoryListings& listings,
                                  std::vector<std::string>& matches) {
  if (!is_file_name_pattern(pattern)) {
    if (exists(std::string(pattern))) matches.emplace_back(pattern);
    return std::nullopt;
  }
  // The elements between slashes; a trailing slash leaves an empty last
  // element, so that only directories match.
  std::vector<ElementPattern> elements;
  for (size_t pos = pattern[0] == '/' ? 1 : 0; pos <= pattern.size();) {
    const size_t end = std::min(pattern.find('/', pos), pattern.size());
    const std::string_view text = pattern.substr(pos, end - pos);
    if (!text.empty() || end == pattern.size()) {
      elements.emplace_back();
      if (!compile_element(text, elements.back())) return Error{"malformed pattern: " + std::string(pattern)};
    }
    pos = end + 1;
  }

  // The directories that the elements before the last lead to; the last
  // element's paths are joined one at a time straight into `matches`.
  std::vector<std::string> dirs = {pattern[0] == '/' ? "/" : ""};
  for (size_t i = 0; i < elements.size() && !dirs.empty(); ++i) {
    const ElementPattern& e = elements[i];
    const bool last = i + 1 == elements.size();
    std::vector<std::string> next;
    std::vector<std::string>& out = last ? matches : next;
    const std::string_view prefix = ascii_prefix(e);
    for (const std::string& dir : dirs) {
      if (e.plain) {
        // Names from a listing exist; a plain last element still has to.
        std::string path = join(dir, e.text);
        if (!last || exists(path)) out.push_back(std::move(path));
        continue;
      }
      const std::vector<std::string>& names = listing(listings, dir);
      for (auto name = std::lower_bound(names.begin(), names.end(), prefix);
           name != names.end() && name->starts_with(prefix); ++name)
        if (element_matches(e, *name)) out.push_back(join(dir, *name));
    }
    dirs = std::move(next);
  }
  return std::nullopt;
}

MaybeError included_files(std::string_view value, std::string_view including_file, std::string_view home,
                          DirectoryListings& listings, IncludedFiles& out) {
  out.clear();
  std::vector<std::string_view> pieces;
  for (size_t pos = 0; pos <= value.size();) {
    const size_t end = std::min(value.find(' ', pos), value.size());
    if (end > pos) pieces.push_back(value.substr(pos, end - pos));
    pos = end + 1;
  }
  // Each path once. One pattern never names a path twice, so only a line
  // of two pieces or more needs the set, which holds places in out.paths:
  // a path may be as large as the value.
  const auto hash = [&](size_t i) { return std::hash<std::string_view>{}(out.paths[i]); };
  const auto same = [&](size_t a, size_t b) { return out.paths[a] == out.paths[b]; };
  std::unordered_set<size_t, decltype(hash), decltype(same)> seen(0, hash, same);
  for (const std::string_view piece : pieces) {
    std::optional<std::string> named = include_pattern(piece, including_file, home);
    if (!named) continue;
    const size_t from = out.paths.size();
    const bool found = is_file_name_pattern(*named);
    if (!found)
      out.paths.push_back(std::move(*named));
    else if (MaybeError err = expand_include_pattern(*named, listings, out.paths))
      return operation_error("", including_file, "Include: " + err->text);
    size_t kept = from;
    for (size_t i = from; i < out.paths.size(); ++i) {
      if (i != kept) out.paths[kept] = std::move(out.paths[i]);
      if (pieces.size() == 1 || seen.insert(kept).second) ++kept;
    }
    out.paths.resize(kept);
    out.found.resize(kept, found);
  }
  return std::nullopt;
}
