/*
 * Builds a line from pieces, making new strings only for text that must be escaped. A shell word
 * takes the first form that fits: bare, $'...' when something in it would not print as itself, or
 * single quotes. Other values go in plain or through quote.
 */
#include "check/output_line.h"

#include <algorithm>

#include "cli/quote.h"
#include "common/utf8.h"

namespace {

// Unquoted, an empty word would vanish and zsh would expand a leading "=".
bool bare(std::string_view w) {
  if (w.empty() || w.front() == '=') return false;
  return std::all_of(w.begin(), w.end(), [](char ch) {
    return (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
           std::string_view("@%+=:,./_-").find(ch) != std::string_view::npos;
  });
}

// Bytes as \xhh, not \u: a shell encodes \u in its locale, and may have none.
std::string dollar_quoted(std::string_view w) {
  std::string q = "$'";
  for (size_t pos = 0; pos < w.size();) {
    const Utf8Char c = decode_utf8(w, pos);
    const std::string_view bytes = w.substr(pos, c.length);
    pos += c.length;
    if (bytes == "\\" || bytes == "'") {
      q += '\\';
      q += bytes;
    } else if (c.valid && prints_as_itself(bytes)) {
      q += bytes;
    } else {
      for (const char ch : bytes) {
        static constexpr char kHex[] = "0123456789abcdef";
        const auto byte = static_cast<unsigned char>(ch);
        // Bash reads at most two digits after \x, so a line feed before "b" gives \x0ab and stays
        // two characters.
        q += "\\x";
        q += kHex[byte >> 4];
        q += kHex[byte & 0xF];
      }
    }
  }
  q += '\'';
  return q;
}

}  // namespace

void OutputLine::word(std::string_view w) {
  // An indent already ends in a space and gets no second one.
  if (!pieces.empty() && !pieces.back().ends_with(' ')) pieces.push_back(" ");
  if (bare(w)) {
    pieces.push_back(w);
  } else if (!prints_as_itself(w)) {
    pieces.push_back(owned.emplace_back(dollar_quoted(w)));
  } else if (w.find('\'') == std::string_view::npos) {
    pieces.insert(pieces.end(), {"'", w, "'"});
  } else {
    std::string& q = owned.emplace_back("'");
    // Each single quote closes the quoting, stands escaped and reopens it: it's becomes 'it'\''s'.
    for (const char ch : w) q += ch == '\'' ? std::string_view("'\\''") : std::string_view(&ch, 1);
    q += '\'';
    pieces.push_back(q);
  }
}

void OutputLine::value(std::string_view v) {
  if (prints_as_itself(v)) {
    pieces.push_back(v);
  } else {
    pieces.push_back(owned.emplace_back(quote(v)));
  }
}
