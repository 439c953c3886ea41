// File-name pattern expansion for Include lines. The input is a pattern
// relative to a fixed scratch tree, and its first path element also serves
// as a pattern to match against a name (the input after a NUL byte).
//
// Checked against a plain matcher written from the rules ("*" any run, "?"
// one character, "[...]" a set of ranges negated by a leading "^", "\"
// quoting the next character; one character per UTF-8 code point or
// invalid byte): whether a pattern is malformed, whether a name matches,
// and, on the tree, that the expansion gives exactly the matching paths,
// each once, in byte order within each directory.
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/path.h"
#include "common/utf8.h"
#include "fuzz_util.h"
#include "host_settings/include_glob.h"

namespace {

// The scratch tree: directories end in "/".
const char* const kTree[] = {"a", "b.conf", ".hidden", "sp ace", "[x]", "st*r", "\xff", "\xc3\xa9", "sub/", "sub/x",
                             "sub/y.conf", "sub/.h", "sub/deep/", "sub/deep/z"};
std::string scratch;

struct Item {
  enum Kind { literal, one, run, set } kind = literal;
  char32_t c = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
};

Item item(Item::Kind kind, char32_t c = 0) {
  Item out;
  out.kind = kind;
  out.c = c;
  return out;
}

// Reads one character (decoded) at pos; false at the end.
bool next_char(std::string_view p, size_t& pos, char32_t& c) {
  if (pos >= p.size()) return false;
  const Utf8Char u = decode_utf8(p, pos);
  c = u.code_point;
  pos += u.length;
  return true;
}

// nullopt when malformed: a trailing "\", an unclosed or empty set, a set
// character that is an unquoted "-" or "]" where a character must stand.
std::optional<std::vector<Item>> compile(std::string_view p) {
  std::vector<Item> items;
  for (size_t pos = 0; pos < p.size();) {
    char32_t c = 0;
    next_char(p, pos, c);
    if (c == U'*') {
      items.push_back(item(Item::run));
    } else if (c == U'?') {
      items.push_back(item(Item::one));
    } else if (c == U'\\') {
      if (!next_char(p, pos, c)) return std::nullopt;
      items.push_back(item(Item::literal, c));
    } else if (c == U'[') {
      Item s = item(Item::set);
      if (pos < p.size() && p[pos] == '^') {
        s.negated = true;
        ++pos;
      }
      const auto set_char = [&](char32_t& out) {
        if (pos >= p.size() || p[pos] == '-' || p[pos] == ']') return false;
        if (p[pos] == '\\') ++pos;
        return next_char(p, pos, out);
      };
      for (;;) {
        if (pos < p.size() && p[pos] == ']' && !s.ranges.empty()) {
          ++pos;
          break;
        }
        char32_t lo = 0, hi = 0;
        if (!set_char(lo)) return std::nullopt;
        hi = lo;
        if (pos < p.size() && p[pos] == '-') {
          ++pos;
          if (!set_char(hi)) return std::nullopt;
        }
        s.ranges.emplace_back(lo, hi);
      }
      items.push_back(s);
    } else {
      items.push_back(item(Item::literal, c));
    }
  }
  return items;
}

bool item_takes(const Item& it, char32_t c) {
  if (it.kind == Item::one) return true;
  if (it.kind == Item::literal) return it.c == c;
  bool in = false;
  for (const auto& [lo, hi] : it.ranges) in = in || (lo <= c && c <= hi);
  return in != it.negated;
}

bool items_match(const std::vector<Item>& items, const std::u32string& name) {
  // next[j]: items[i+1:] match name[j:]; here[j]: items[i:] do.
  const size_t n = name.size();
  std::vector<bool> next(n + 1, false), here(n + 1, false);
  next[n] = true;
  for (size_t i = items.size(); i-- > 0;) {
    for (size_t j = n + 1; j-- > 0;) {
      if (items[i].kind == Item::run)
        here[j] = next[j] || (j < n && here[j + 1]);
      else
        here[j] = j < n && item_takes(items[i], name[j]) && next[j + 1];
    }
    next.swap(here);
  }
  return next[0];
}

std::u32string characters(std::string_view s) {
  std::u32string out;
  for (size_t pos = 0; pos < s.size();) {
    char32_t c = 0;
    next_char(s, pos, c);
    out += c;
  }
  return out;
}

bool special(std::string_view element) { return element.find_first_of("*?[\\") != std::string_view::npos; }

// An element with no special character names itself, byte for byte.
bool element_matches(std::string_view pattern, std::string_view name) {
  if (!special(pattern)) return pattern == name;
  const std::optional<std::vector<Item>> items = compile(pattern);
  return items && items_match(*items, characters(name));
}

std::vector<std::string_view> split(std::string_view path) {
  std::vector<std::string_view> out;
  for (size_t pos = 0; pos <= path.size();) {
    const size_t end = std::min(path.find('/', pos), path.size());
    out.push_back(path.substr(pos, end - pos));
    pos = end + 1;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize([[maybe_unused]] int* argc, [[maybe_unused]] char*** argv) {
  scratch = make_scratch_dir("glob");
  for (std::string_view entry : kTree) {
    const std::string path = scratch + "/" + std::string(entry);
    if (entry.ends_with('/'))
      check(::mkdir(path.c_str(), 0700) == 0);
    else
      write_file(path, "");
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const size_t nul = input.find('\0');
  const std::string_view piece = input.substr(0, nul);

  // One element against one name.
  if (nul != std::string_view::npos) {
    const std::string_view element = piece.substr(0, piece.find('/'));
    std::string name(input.substr(nul + 1));
    std::replace(name.begin(), name.end(), '/', '_');
    const std::optional<bool> got = file_name_matches(element, name);
    const std::optional<std::vector<Item>> items = compile(element);
    check(got.has_value() == items.has_value());
    if (got) check(*got == items_match(*items, characters(name)));
  }

  // The whole pattern on the tree; it must not leave the scratch directory.
  const std::string pattern = clean_path(scratch + "/" + std::string(piece));
  if (pattern.rfind(scratch + "/", 0) != 0) return 0;
  const std::string_view relative = std::string_view(pattern).substr(scratch.size() + 1);
  const std::vector<std::string_view> elements = split(relative);

  std::vector<std::string> matches;
  const MaybeError err = expand_include_pattern(pattern, matches);
  bool malformed = false;
  for (std::string_view element : elements) malformed = malformed || (special(element) && !compile(element));
  check(err.has_value() == malformed);
  if (err) return 0;

  std::vector<std::vector<std::string_view>> want;
  for (std::string_view entry : kTree) {
    if (entry.ends_with('/')) entry.remove_suffix(1);
    const std::vector<std::string_view> parts = split(entry);
    if (parts.size() != elements.size()) continue;
    bool all = true;
    for (size_t i = 0; i < parts.size() && all; ++i) all = element_matches(elements[i], parts[i]);
    if (all) want.push_back(parts);
  }
  std::sort(want.begin(), want.end());

  check(matches.size() == want.size());
  for (size_t i = 0; i < matches.size(); ++i) {
    check(matches[i].rfind(scratch + "/", 0) == 0);
    check(split(std::string_view(matches[i]).substr(scratch.size() + 1)) == want[i]);
  }
  return 0;
}
