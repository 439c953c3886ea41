// The parts of a configuration line: its keyword, compared without regard
// to case, and its value.
//
// A line is "keyword value": after the blanks at its start, the keyword runs
// to the first space, tab, "=", carriage return or line feed; then come
// blanks, at most one "=", and blanks again; the value runs to the end of
// the line. Decoding UTF-8 never makes or removes one of those bytes, so a
// line is cut into its parts without decoding.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host_settings/byte_search.h"

// The keywords a pass tells apart: the four settings (in the order of
// Setting, config_pass.h), then the three that shape the files.
enum class Keyword : uint8_t { hostname, user, port, identityfile, host, include, match, other };

// Whether the byte ends a keyword.
inline bool ends_keyword(char c) { return c == ' ' || c == '\t' || c == '=' || c == '\r' || c == '\n'; }

// The keyword `keyword` is, each character lower-cased by the Unicode simple
// case mapping before comparing.
Keyword keyword_of(std::string_view keyword);

// The keyword of a line, from its first byte after the blanks to its end,
// and where it ends: keyword_of the keyword that begins it, given what
// keyword_guess made of the line.
struct LineKeyword {
  Keyword keyword;
  size_t end;
};
LineKeyword line_keyword(std::string_view line, Keyword guess);

namespace config_line_detail {

using byte_search::lowered4_of;

// The first four bytes of our keywords, lowered, and the keyword each can
// begin ("host" also HostName).
inline constexpr uint32_t kFirstFours[] = {lowered4_of("host"), lowered4_of("user"), lowered4_of("port"),
                                           lowered4_of("iden"), lowered4_of("incl"), lowered4_of("matc")};
inline constexpr Keyword kFirstFourKeywords[] = {Keyword::host,         Keyword::user,    Keyword::port,
                                                 Keyword::identityfile, Keyword::include, Keyword::match};
inline constexpr byte_search::WordSet<6> kFirstFourSet(kFirstFours);

}  // namespace config_line_detail

// What the line at k (n bytes up to its end) can begin with, from one look
// at its first four bytes: `other` when none of our keywords, else the one
// keyword it can be if any (line_keyword tells). A carriage return at the
// line's end may be counted in n: it ends a keyword as the line end does.
// No keyword of ours is shorter than four bytes, nor four characters once
// folded, and only "include" and "identityfile" can begin with a character
// outside ASCII (U+0130, whose first byte is 0xC4): such a line is guessed
// to be an Include line, which is always looked at.
[[gnu::always_inline]] inline Keyword keyword_guess(const char* k, size_t n) {
  using namespace config_line_detail;
  if (n < 4) return Keyword::other;
  const int at = kFirstFourSet.find(byte_search::lowered4(k));
  if (at >= 0) {
    const Keyword keyword = kFirstFourKeywords[at];
    if (keyword != Keyword::host) return keyword;
    return n == 4 || ends_keyword(k[4]) ? Keyword::host : Keyword::hostname;
  }
  return static_cast<unsigned char>(k[0]) == 0xC4 ? Keyword::include : Keyword::other;
}

// A keyword lower-cased where that can make it equal one of the keywords
// above. Those are ASCII, so that is ASCII letters and the only two
// characters outside ASCII whose simple lowercase form is ASCII, U+0130 (to
// "i") and U+212A KELVIN SIGN (to "k"); every other character stays, and an
// invalid byte becomes U+FFFD.
std::string fold_keyword(std::string_view keyword);

// Where the value begins in `rest`, the line after its keyword: past
// blanks, at most one "=", and blanks.
size_t value_start(std::string_view rest);

// The value up to the first "#", as Host lines take it (trailing white space
// included).
std::string_view raw_value(std::string_view value);

// The raw value without the white space at its end, as every other keyword
// takes it.
std::string_view config_value(std::string_view value);
