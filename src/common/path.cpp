/*
 * Joining leads to cleaning: join_path puts its parts together, returns the result as it stands
 * when is_clean_absolute accepts it, and otherwise hands it to clean_path, which builds a new
 * string in one pass. Those two must therefore agree on what counts as clean. parent_dir stands
 * apart: it returns a view into its argument's characters, which have to outlive the result.
 */
#include "common/path.h"

std::string clean_path(std::string_view path) {
  if (path.empty()) return ".";
  const bool rooted = path[0] == '/';
  const size_t n = path.size();
  std::string out;
  out.reserve(n);
  size_t r = 0;
  size_t dotdot = 0;  // out[:dotdot] may not be backtracked over by ".."
  if (rooted) {
    out += '/';
    r = 1;
    dotdot = 1;
  }
  while (r < n) {
    if (path[r] == '/') {
      ++r;
    } else if (path[r] == '.' && (r + 1 == n || path[r + 1] == '/')) {
      ++r;
    } else if (path[r] == '.' && path[r + 1] == '.' && (r + 2 == n || path[r + 2] == '/')) {
      r += 2;
      // Backtracking stops at dotdot, which covers the root's "/" or the leading ".." elements.
      // For "/a/b/.." w stops at 2 and leaves "/a"; for "a/../../b" the first ".." empties out,
      // the second is kept, and the result is "../b".
      if (out.size() > dotdot) {
        size_t w = out.size() - 1;
        while (w > dotdot && out[w] != '/') --w;
        out.resize(w);
      } else if (!rooted) {
        if (!out.empty()) out += '/';
        out += "..";
        dotdot = out.size();
      }
    } else {
      if ((rooted && out.size() != 1) || (!rooted && !out.empty())) out += '/';
      while (r < n && path[r] != '/') out += path[r++];
    }
  }
  if (out.empty()) return ".";
  return out;
}

bool is_clean_absolute(std::string_view path) {
  if (path.empty() || path[0] != '/') return false;
  if (path.size() == 1) return true;
  if (path.back() == '/') return false;
  // Every component after a "/" is neither empty, "." nor "..".
  for (size_t slash = 0; slash != std::string_view::npos; slash = path.find('/', slash + 1)) {
    const size_t next = path.find('/', slash + 1);
    const std::string_view component = path.substr(slash + 1, next == std::string_view::npos ? next : next - slash - 1);
    if (component.empty() || component == "." || component == "..") return false;
  }
  return true;
}

std::string join_path(std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (std::string_view part : parts) size += part.size() + 1;
  std::string joined;
  joined.reserve(size);
  bool any = false;
  for (std::string_view part : parts) {
    if (part.empty()) continue;
    if (any) joined += '/';
    joined += part;
    any = true;
  }
  // Returned before cleaning, since clean_path would turn the empty string into ".".
  if (!any) return "";
  // Cleaned only where that changes it: a part may be as large as a value.
  if (is_clean_absolute(joined)) return joined;
  return clean_path(joined);
}

std::string_view parent_dir(std::string_view path) {
  size_t end = path.size();
  while (end > 0 && path[end - 1] == '/') --end;
  while (end > 0 && path[end - 1] != '/') --end;
  while (end > 0 && path[end - 1] == '/') --end;
  // The loops consume the root's slashes too, so "/a" and "//" both get here with end 0, as does
  // the relative "a"; the first character tells them apart.
  if (end == 0 && !path.empty() && path[0] == '/') return path.substr(0, 1);
  return path.substr(0, end);
}
