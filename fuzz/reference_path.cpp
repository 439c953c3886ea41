/*
 * Cleans a path by its text alone, keeping the surviving elements on a stack and joining them
 * again, so nothing has to exist on disk.
 */
#include "reference_path.h"

#include <algorithm>
#include <vector>

std::string reference_clean_path(std::string_view path) {
  const bool rooted = path.starts_with('/');
  std::vector<std::string_view> kept;
  for (size_t pos = 0; pos <= path.size();) {
    const size_t end = std::min(path.find('/', pos), path.size());
    const std::string_view element = path.substr(pos, end - pos);
    pos = end + 1;
    if (element.empty() || element == ".") continue;
    if (element != "..") {
      kept.push_back(element);
    } else if (!kept.empty() && kept.back() != "..") {
      kept.pop_back();
    } else if (!rooted) {
      // "../../a" stays whole, since a kept ".." is not taken back, while "/../a" becomes "/a".
      kept.push_back(element);
    }
  }
  std::string out = rooted ? "/" : "";
  for (size_t i = 0; i < kept.size(); ++i) {
    if (i > 0) out += '/';
    out += kept[i];
  }
  return out.empty() ? "." : out;
}

std::string reference_join_path(std::initializer_list<std::string_view> parts) {
  std::string joined;
  for (const std::string_view part : parts) {
    if (part.empty()) continue;
    if (!joined.empty()) joined += '/';
    joined += part;
  }
  // Tested here because cleaning an empty path would give ".".
  return joined.empty() ? "" : reference_clean_path(joined);
}
