/*
 * Compiles a pattern into items and matches them against a name with a table filled from the ends
 * of both, then expands whole patterns over the file system one path element at a time. Each
 * element turns the paths found so far into the next, longer set. Elements with special characters
 * are compared as code points against directory listings, plain ones are simply appended, and the
 * existence of a plain ending is tested last.
 */
#include "reference_glob.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "reference_unicode.h"

namespace {

// A literal uses only c, a set only negated and ranges; the other two kinds need no data.
struct Item {
  enum Kind { literal, one, run, set } kind = literal;
  char32_t c = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
};

// The pattern's items; nullopt when malformed. Every special character is
// ASCII, and an ASCII byte is always a character of its own, so the
// pattern can be read as code points throughout.
std::optional<std::vector<Item>> compile(std::string_view pattern) {
  const std::u32string p = reference_code_points(pattern);
  std::vector<Item> items;
  size_t i = 0;
  // A character of a set: "-" and "]" must be quoted there.
  const auto set_char = [&](char32_t& out) {
    if (i < p.size() && p[i] == U'\\')
      ++i;
    else if (i < p.size() && (p[i] == U'-' || p[i] == U']'))
      return false;
    if (i == p.size()) return false;
    out = p[i++];
    return true;
  };
  while (i < p.size()) {
    const char32_t c = p[i++];
    Item item;
    if (c == U'*') {
      item.kind = Item::run;
    } else if (c == U'?') {
      item.kind = Item::one;
    } else if (c == U'\\') {
      if (i == p.size()) return std::nullopt;
      item.c = p[i++];
    } else if (c == U'[') {
      item.kind = Item::set;
      if (i < p.size() && p[i] == U'^') {
        item.negated = true;
        ++i;
      }
      // An empty set enters the loop even at "]", where set_char refuses it, so "[]" is malformed.
      // The end of the pattern enters it too, so "[a" fails in set_char and p[i] is not read past
      // the end.
      while (item.ranges.empty() || i == p.size() || p[i] != U']') {
        char32_t lo = 0, hi = 0;
        if (!set_char(lo)) return std::nullopt;
        hi = lo;
        if (i < p.size() && p[i] == U'-') {
          ++i;
          if (!set_char(hi)) return std::nullopt;
        }
        // A single character is a range of one. A reversed range such as "[c-a]" is well formed
        // but holds nothing.
        item.ranges.emplace_back(lo, hi);
      }
      ++i;
    } else {
      item.c = c;
    }
    items.push_back(std::move(item));
  }
  return items;
}

bool takes(const Item& item, char32_t c) {
  if (item.kind == Item::one) return true;
  if (item.kind == Item::literal) return item.c == c;
  bool in = false;
  for (const auto& [lo, hi] : item.ranges) in = in || (lo <= c && c <= hi);
  return in != item.negated;
}

bool items_match(const std::vector<Item>& items, const std::u32string& name) {
  // next[j]: items[i+1:] match name[j:]; here[j]: items[i:] do.
  const size_t n = name.size();
  // For "*b" and the name "ab", next starts as 0 0 1; the "b" makes it 0 1 0, and the "*" makes it
  // 1 1 0, so next[0] reports a match. j runs downwards because a run reads here[j + 1] from the
  // row being filled.
  std::vector<bool> next(n + 1, false), here(n + 1, false);
  next[n] = true;
  for (size_t i = items.size(); i-- > 0;) {
    for (size_t j = n + 1; j-- > 0;) {
      if (items[i].kind == Item::run)
        here[j] = next[j] || (j < n && here[j + 1]);
      else
        here[j] = j < n && takes(items[i], name[j]) && next[j + 1];
    }
    next.swap(here);
  }
  return next[0];
}

bool exists(const std::string& path) {
  struct stat st;
  // lstat does not follow a final symbolic link, so a dangling one still exists.
  return ::lstat(path.c_str(), &st) == 0;
}

std::string below(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  return dir + (dir.ends_with('/') ? "" : "/") + std::string(name);
}

// The names in a directory but "." and "..", sorted; none when it cannot
// be read.
std::vector<std::string> names_in(const std::string& dir) {
  std::vector<std::string> names;
  DIR* d = ::opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return names;
  while (const dirent* entry = ::readdir(d)) {
    const std::string_view name = entry->d_name;
    if (name != "." && name != "..") names.emplace_back(name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace

bool reference_is_pattern(std::string_view s) { return s.find_first_of("*?[\\") != std::string_view::npos; }

std::optional<bool> reference_name_matches(std::string_view pattern, std::string_view name) {
  const std::optional<std::vector<Item>> items = compile(pattern);
  if (!items) return std::nullopt;
  // Each invalid byte becomes U+FFFD, so under a pattern with special characters different invalid
  // bytes match one another.
  return items_match(*items, reference_code_points(name));
}

bool reference_element_matches(std::string_view element, std::string_view name) {
  if (!reference_is_pattern(element)) return element == name;
  return reference_name_matches(element, name).value_or(false);
}

bool reference_expand(std::string_view pattern, std::vector<std::string>& matches) {
  if (!reference_is_pattern(pattern)) {
    if (exists(std::string(pattern))) matches.emplace_back(pattern);
    return true;
  }
  // Empty elements go, but for a last one after a trailing "/".
  std::vector<std::string_view> elements;
  for (size_t pos = pattern.starts_with('/') ? 1 : 0; pos <= pattern.size();) {
    const size_t end = std::min(pattern.find('/', pos), pattern.size());
    const std::string_view element = pattern.substr(pos, end - pos);
    if (!element.empty() || end == pattern.size()) elements.push_back(element);
    pos = end + 1;
  }
  // All elements are checked before any directory is read, so a malformed one fails the call even
  // where an earlier element matches nothing.
  for (const std::string_view element : elements)
    if (reference_is_pattern(element) && !compile(element)) return false;

  std::vector<std::string> paths = {pattern.starts_with('/') ? "/" : ""};
  for (const std::string_view element : elements) {
    std::vector<std::string> next;
    for (const std::string& dir : paths) {
      if (!reference_is_pattern(element)) {
        next.push_back(below(dir, element));
        continue;
      }
      for (const std::string& name : names_in(dir))
        if (reference_element_matches(element, name)) next.push_back(below(dir, name));
    }
    paths = std::move(next);
  }
  // A listing vouches for the names it gave; a plain last element must exist.
  for (const std::string& path : paths)
    if (reference_is_pattern(elements.back()) || exists(path)) matches.push_back(path);
  return true;
}
