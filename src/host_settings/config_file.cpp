#include "host_settings/config_file.h"

#include <string.h>

#include <algorithm>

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
  size_t out = 0;
  for (size_t in = 0; in < n;) {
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

std::string decode_config_text(std::string bytes) {
  if (decoded_size(bytes) == bytes.size()) return bytes;
  return sanitize_utf8(bytes);
}

std::string fold_keyword(std::string_view keyword) {
  std::string folded(keyword);
  folded.resize(fold_in_place(folded.data(), folded.size()));
  return folded;
}

MaybeError parse_config_text(std::string path, std::string text, ConfigFile& out) {
  out = ConfigFile{};
  out.path = std::move(path);
  if (text.size() >= UINT32_MAX) return Error{out.path + ": file too large"};
  out.text = std::move(text);
  // Reserved address space is only paid for once used, so one entry per
  // line saves the copies of a growing vector at no real cost.
  out.entries.reserve(static_cast<size_t>(std::count(out.text.begin(), out.text.end(), '\n')) + 1);
  out.sections.push_back({{}, 0});

  char* const t = out.text.data();
  const size_t size = out.text.size();
  size_t line = 0;
  for (size_t pos = 0, next; pos < size; pos = next) {
    ++line;
    const void* lf = ::memchr(t + pos, '\n', size - pos);
    size_t end = lf ? static_cast<size_t>(static_cast<const char*>(lf) - t) : size;
    next = lf ? end + 1 : size;
    if (lf && end > pos && t[end - 1] == '\r') --end;

    size_t i = pos;
    while (i < end && is_blank(t[i])) ++i;
    if (i == end || t[i] == '#') continue;
    const size_t keyword = i;
    while (i < end && !is_blank(t[i]) && t[i] != '=' && t[i] != '\r') ++i;
    const size_t keyword_size = fold_in_place(t + keyword, i - keyword);
    while (i < end && is_blank(t[i])) ++i;
    if (i < end && t[i] == '=') ++i;
    while (i < end && is_blank(t[i])) ++i;
    const void* hash = ::memchr(t + i, '#', end - i);
    const size_t value_end = hash ? static_cast<size_t>(static_cast<const char*>(hash) - t) : end;
    const TextSpan value = span(i, trimmed_size(std::string_view(t + i, value_end - i)));

    const std::string_view key(t + keyword, keyword_size);
    if (key == "host") {
      // The patterns keep their trailing white space: only spaces separate.
      out.sections.push_back({span(i, value_end - i), static_cast<uint32_t>(out.entries.size())});
    } else if (key == "include") {
      out.entries.push_back({span(keyword, keyword_size), value, static_cast<uint32_t>(out.inclusions.size())});
      out.inclusions.emplace_back();
    } else if (key == "match") {
      return Error{out.path + ":" + std::to_string(line) + ": Match is not supported"};
    } else {
      out.entries.push_back({span(keyword, keyword_size), value});
    }
  }
  return std::nullopt;
}

MaybeError parse_config(std::string path, std::string bytes, ConfigFile& out) {
  return parse_config_text(std::move(path), decode_config_text(std::move(bytes)), out);
}
