// The parts of a configuration line: its keyword, compared without regard
// to case, and its value.
//
// A line is "keyword value": after the blanks at its start, the keyword runs
// to the first space, tab, "=", carriage return or line feed; then come
// blanks, at most one "=", and blanks again; the value runs to the end of
// the line. Decoding UTF-8 never makes or removes one of those bytes, so a
// line is cut into its parts without decoding.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "host_settings/byte_search.h"
#include "host_settings/settings.h"

// The keywords a pass tells apart: the settings, each as its Setting, then
// the three that shape the files.
enum class Keyword : uint8_t {
  hostname = kHostName,
  user = kUser,
  port = kPort,
  identityfile = kIdentityFile,
  host = kSettings,
  include,
  match,
  other
};
inline constexpr Keyword keyword_of_setting(Setting s) { return static_cast<Keyword>(s); }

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

inline constexpr size_t kKeywords = static_cast<size_t>(Keyword::other);

// The keywords' lower-case names, by Keyword: the settings' from their table.
inline constexpr std::array<std::string_view, kKeywords> kNames = [] {
  std::array<std::string_view, kKeywords> names{};
  for (size_t s = 0; s < kSettings; ++s) names[s] = kSettingTable[s].keyword;
  names[static_cast<size_t>(Keyword::host)] = "host";
  names[static_cast<size_t>(Keyword::include)] = "include";
  names[static_cast<size_t>(Keyword::match)] = "match";
  return names;
}();

// The first four bytes of the keywords, lowered, each once, and what a line
// that begins with them can be: one keyword, or two when one is those four
// bytes alone ("host", and "hostname" after them), told apart by whether
// the keyword ends after the four. A keyword the guess could not find, or
// not tell from another, fails the build here.
struct Guess {
  Keyword ends, goes_on;  // by whether the keyword ends after the four bytes
};
struct Guesses {
  size_t n = 0;
  uint32_t fours[8] = {};
  Guess guesses[8] = {};
};
consteval Guesses make_guesses() {
  Guesses g;
  for (size_t i = 0; i < kKeywords; ++i) {
    const std::string_view name = kNames[i];
    // The guess reads four bytes; U+0130 ("i", first byte 0xC4) is guessed
    // only at a keyword's start, and U+212A (KELVIN SIGN, "k") never.
    if (name.size() < 4) throw "a keyword shorter than four bytes";
    if (name.substr(0, 4).find('k') != std::string_view::npos || name.substr(1, 3).find('i') != std::string_view::npos)
      throw "a keyword with k, or i after its first letter, in its first four";
    const uint32_t four = lowered4_of(name);
    const auto keyword = static_cast<Keyword>(i);
    size_t at = 0;
    while (at < g.n && g.fours[at] != four) ++at;
    if (at == g.n) {
      if (g.n == 8) throw "more than eight first fours";
      g.fours[g.n] = four;
      g.guesses[g.n++] = {keyword, keyword};
      continue;
    }
    Guess& x = g.guesses[at];
    const bool four_alone = kNames[static_cast<size_t>(x.ends)].size() == 4;
    if (x.ends != x.goes_on || four_alone == (name.size() == 4))
      throw "keywords the first four bytes do not tell apart";
    (four_alone ? x.goes_on : x.ends) = keyword;
  }
  return g;
}
inline constexpr Guesses kGuesses = make_guesses();
inline constexpr byte_search::WordSet<kGuesses.n> kFirstFourSet(kGuesses.fours);
// The guess of each slot of the set, so that a word's slot gives it with
// no step through the word's index; an empty slot's holds `other`.
inline constexpr std::array<Guess, 8> kSlotGuesses = [] {
  std::array<Guess, 8> by_slot{};
  for (size_t i = 0; i < 8; ++i) {
    const int at = kFirstFourSet.index[i];
    by_slot[i] = at >= 0 ? kGuesses.guesses[at] : Guess{Keyword::other, Keyword::other};
  }
  return by_slot;
}();

}  // namespace config_line_detail

// What the line at k (n bytes up to its end) can begin with, from one look
// at its first four bytes: `other` when none of our keywords, else the one
// keyword it can be if any (line_keyword tells). A carriage return at the
// line's end may be counted in n: it ends a keyword as the line end does.
// No keyword of ours is shorter than four bytes, nor four characters once
// folded, and only one that begins with "i" can begin with a character
// outside ASCII (U+0130, whose first byte is 0xC4; make_guesses holds the
// keywords to that): such a line is guessed to be an Include line, which is
// always looked at.
inline Keyword keyword_guess(const char* k, size_t n) {
  using namespace config_line_detail;
  if (n < 4) return Keyword::other;
  const uint32_t word = byte_search::lowered4(k);
  const uint32_t at = kFirstFourSet.slot_of(word);
  if (kFirstFourSet.slots[at] == word) {
    const Guess guess = kSlotGuesses[at];
    if (guess.ends == guess.goes_on) return guess.ends;
    return n == 4 || ends_keyword(k[4]) ? guess.ends : guess.goes_on;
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
