#include "host_settings/config_file.h"

#include <string.h>

#include <algorithm>
#include <array>

#include "common/utf8.h"

namespace {

bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Unicode's White_Space property.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

// The length of s without its trailing white space; s is valid UTF-8.
size_t trimmed_size(std::string_view s) {
  size_t end = s.size();
  while (end > 0) {
    const auto last = static_cast<unsigned char>(s[end - 1]);
    if (last < 0x80) {
      if (last != ' ' && (last < 0x09 || last > 0x0D)) break;
      --end;
      continue;
    }
    size_t start = end - 1;
    while (start > 0 && end - start < 4 && (static_cast<unsigned char>(s[start]) & 0xC0) == 0x80) --start;
    const Utf8Char c = decode_utf8(s, start);
    if (!c.valid || start + c.length != end || !is_white_space(c.code_point)) break;
    end = start;
  }
  return end;
}

// Lower-cases the keyword in place and gives its new length, which is never
// longer. ASCII letters are lowered, and so are the only two characters
// outside ASCII whose simple lowercase mapping in UnicodeData.txt is ASCII:
// U+0130 (to "i") and U+212A KELVIN SIGN (to "k"). Every other character
// stays as it is. All keywords the program compares against are ASCII, so
// a folded keyword equals one of them exactly when the Unicode simple
// lower-casing of the keyword does: any other character outside ASCII stays
// outside ASCII under either mapping.
size_t fold_in_place(char* s, size_t n) {
  // Keywords are nearly always ASCII: lower them in one pass, and leave the
  // rest of the work to the loop below only from the first other byte.
  size_t out = 0;
  for (; out < n && static_cast<unsigned char>(s[out]) < 0x80; ++out)
    s[out] = static_cast<char>(s[out] | ((s[out] >= 'A' && s[out] <= 'Z') ? 0x20 : 0));
  for (size_t in = out; in < n;) {
    const auto b = static_cast<unsigned char>(s[in]);
    if (b == 0xC4 && in + 1 < n && static_cast<unsigned char>(s[in + 1]) == 0xB0) {
      s[out++] = 'i';
      in += 2;
    } else if (b == 0xE2 && in + 2 < n && static_cast<unsigned char>(s[in + 1]) == 0x84 &&
               static_cast<unsigned char>(s[in + 2]) == 0xAA) {
      s[out++] = 'k';
      in += 3;
    } else {
      s[out++] = (b >= 'A' && b <= 'Z') ? static_cast<char>(b + ('a' - 'A')) : s[in];
      ++in;
    }
  }
  return out;
}

TextSpan span(size_t begin, size_t size) { return {static_cast<uint32_t>(begin), static_cast<uint32_t>(size)}; }

}  // namespace

size_t decoded_size(std::string_view bytes) {
  size_t size = bytes.size();
  for (size_t pos = 0; pos < bytes.size();) {
    // Eight ASCII bytes at a time: configuration files are nearly all ASCII.
    uint64_t eight;
    if (pos + 8 <= bytes.size() && (::memcpy(&eight, bytes.data() + pos, 8), (eight & 0x8080808080808080) == 0)) {
      pos += 8;
      continue;
    }
    if (static_cast<unsigned char>(bytes[pos]) < 0x80) {
      ++pos;
      continue;
    }
    const Utf8Char c = decode_utf8(bytes, pos);
    if (!c.valid) size += 2;
    pos += c.length;
  }
  return size;
}

size_t count_line_feeds(std::string_view text) {
  size_t n = 0;
  for (const char *p = text.data(), *end = p + text.size();
       (p = static_cast<const char*>(::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr; ++p)
    ++n;
  return n;
}

std::string decode_config_text(std::string bytes) {
  if (decoded_size(bytes) == bytes.size()) return bytes;
  return sanitize_utf8(bytes);
}

std::string fold_keyword(std::string_view keyword) {
  std::string folded(keyword);
  folded.resize(fold_in_place(folded.data(), folded.size()));
  return folded;
}

namespace {

// One line of a file: where the next begins, and for a line that is not
// blank or a comment, its keyword and value.
struct Line {
  size_t next = 0;
  bool entry = false;
  TextSpan keyword, value;
  size_t value_end = 0;  // where the value ends before trailing white space goes
};

// The end of the line that begins at pos, without its line feed and a
// carriage return before that, and where the next line begins.
size_t line_end(std::string_view t, size_t pos, size_t& next) {
  const void* lf = ::memchr(t.data() + pos, '\n', t.size() - pos);
  if (lf == nullptr) {
    next = t.size();
    return t.size();
  }
  size_t end = static_cast<size_t>(static_cast<const char*>(lf) - t.data());
  next = end + 1;
  if (end > pos && t[end - 1] == '\r') --end;
  return end;
}

// The keyword begins after the blanks at the start of the line, or the line
// is blank or a comment (keyword begin == end, or '#').
size_t skip_blanks(std::string_view t, size_t i, size_t end) {
  while (i < end && is_blank(t[i])) ++i;
  return i;
}

size_t keyword_end(std::string_view t, size_t i, size_t end) {
  while (i < end && !is_blank(t[i]) && t[i] != '=' && t[i] != '\r') ++i;
  return i;
}

// Separators and the value after a keyword that ends at i.
void read_value(std::string_view t, size_t i, size_t end, Line& line) {
  i = skip_blanks(t, i, end);
  if (i < end && t[i] == '=') ++i;
  i = skip_blanks(t, i, end);
  const void* hash = ::memchr(t.data() + i, '#', end - i);
  line.value_end = hash ? static_cast<size_t>(static_cast<const char*>(hash) - t.data()) : end;
  line.value = span(i, trimmed_size(t.substr(i, line.value_end - i)));
}

// Bytes that end a keyword, and ASCII lower-casing, by byte value.
constexpr auto kKeywordEnds = [] {
  std::array<bool, 256> ends{};
  for (const unsigned char c : {' ', '\t', '=', '\r'}) ends[c] = true;
  return ends;
}();
constexpr auto kAsciiLower = [] {
  std::array<unsigned char, 256> lower{};
  for (size_t c = 0; c < 256; ++c) lower[c] = static_cast<unsigned char>(c >= 'A' && c <= 'Z' ? c + ('a' - 'A') : c);
  return lower;
}();

// Reads the line at pos of text whose keywords have been folded.
Line read_line(std::string_view t, size_t pos) {
  Line line;
  const size_t end = line_end(t, pos, line.next);
  const size_t i = skip_blanks(t, pos, end);
  if (i == end || t[i] == '#') return line;
  line.entry = true;
  const size_t k = keyword_end(t, i, end);
  line.keyword = span(i, k - i);
  read_value(t, k, end, line);
  return line;
}

}  // namespace

EntryReader::EntryReader(const ConfigFile& file, size_t section)
    : file_(file),
      pos_(file.sections[section].body.begin),
      end_(pos_ + file.sections[section].body.size),
      inclusion_(file.sections[section].first_inclusion) {}

bool EntryReader::next(ConfigEntry& entry) {
  while (pos_ < end_) {
    const Line line = read_line(file_.text, pos_);
    pos_ = line.next;
    if (!line.entry) continue;
    entry = {line.keyword, line.value, kNoInclusion};
    if (file_.view(line.keyword) == "include") entry.inclusion = inclusion_++;
    return true;
  }
  return false;
}

std::vector<ConfigEntry> section_entries(const ConfigFile& file, size_t section) {
  std::vector<ConfigEntry> out;
  EntryReader reader(file, section);
  for (ConfigEntry entry; reader.next(entry);) out.push_back(entry);
  return out;
}

std::vector<ConfigEntry> file_entries(const ConfigFile& file) {
  std::vector<ConfigEntry> out;
  for (size_t s = 0; s < file.sections.size(); ++s) {
    const std::vector<ConfigEntry> part = section_entries(file, s);
    out.insert(out.end(), part.begin(), part.end());
  }
  return out;
}

MaybeError parse_config_text(std::string path, std::string text, ConfigFile& out) {
  out = ConfigFile{};
  out.path = std::move(path);
  if (text.size() >= UINT32_MAX) return Error{out.path + ": file too large"};
  out.text = std::move(text);
  out.sections.push_back({{}, {}, 0});

  char* const t = out.text.data();
  const std::string_view view(out.text);
  const size_t size = out.text.size();
  size_t line = 0;
  for (size_t pos = 0, next; pos < size; pos = next) {
    ++line;
    const size_t end = line_end(view, pos, next);
    const size_t i = skip_blanks(view, pos, end);
    if (i == end || t[i] == '#') continue;
    // The keyword, lower-cased on the way while it is ASCII.
    size_t k = i;
    bool ascii = true;
    for (; k < end; ++k) {
      const auto c = static_cast<unsigned char>(t[k]);
      if (kKeywordEnds[c]) break;
      ascii &= c < 0x80;
      t[k] = static_cast<char>(kAsciiLower[c]);
    }
    // Folding can only shorten the keyword; blanks fill what it frees, so
    // that reading the line again finds the folded keyword and the same
    // value.
    const size_t folded = ascii ? k - i : fold_in_place(t + i, k - i);
    std::fill(t + i + folded, t + k, ' ');
    const std::string_view key(t + i, folded);
    // Most lines set some other keyword: the first letter tells.
    if (folded < 4 || (key[0] != 'h' && key[0] != 'i' && key[0] != 'm')) continue;
    if (key == "host") {
      Line l;
      read_value(view, k, end, l);
      // The patterns keep their trailing white space: only spaces separate.
      out.sections.back().body.size = static_cast<uint32_t>(pos) - out.sections.back().body.begin;
      out.sections.push_back({span(l.value.begin, l.value_end - l.value.begin), span(next, 0),
                              static_cast<uint32_t>(out.inclusions.size())});
    } else if (key == "include") {
      Line l;
      read_value(view, k, end, l);
      out.inclusions.push_back({l.value, {}});
    } else if (key == "match") {
      return Error{out.path + ":" + std::to_string(line) + ": Match is not supported"};
    }
  }
  out.sections.back().body.size = static_cast<uint32_t>(size) - out.sections.back().body.begin;
  return std::nullopt;
}

MaybeError parse_config(std::string path, std::string bytes, ConfigFile& out) {
  return parse_config_text(std::move(path), decode_config_text(std::move(bytes)), out);
}
