// The parts of a configuration line. After the blanks at its start, the
// keyword, compared without regard to case, runs to the first space, tab,
// "=", carriage return or line feed; then come blanks, at most one "=", and
// blanks again; the value runs to the end of the line. Decoding UTF-8 never
// makes or removes one of those bytes, so a line is cut without decoding.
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
enum class Keyword : uint8_t { host = kSettings, include, match, other };

inline char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }
inline bool ends_keyword(char c) { return c == ' ' || c == '\t' || c == '=' || c == '\r' || c == '\n'; }

// The keyword `keyword` is, each character lowered by the Unicode simple
// case mapping: the plain twin of keyword_guess and line_keyword. The only
// characters outside ASCII whose simple lowercase form is ASCII are U+0130
// (to "i") and U+212A KELVIN SIGN (to "k"); any other, or an invalid byte,
// makes it none of ours, which are all ASCII.
Keyword keyword_of(std::string_view keyword);

// The keyword that begins a line (from its first byte after the blanks),
// and where it ends: keyword_of it, given what keyword_guess made of it.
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
// that begins with them can be: the keyword that is those four bytes alone
// ("host"), if any, and those that go on after them ("hostname"), in the
// order of Keyword. Any keyword of four bytes or more fits, up to three of
// them going on after the same four; else the build fails here.
struct Guess {
  Keyword alone = Keyword::other;
  std::array<Keyword, 3> longer = {Keyword::other, Keyword::other, Keyword::other};
};
template <size_t K>
struct Guesses {
  size_t n = 0;
  std::array<uint32_t, K> fours{};
  std::array<Guess, K> guesses{};  // in the order of the fours
};
// The guesses for K keywords, named in the order of Keyword.
template <size_t K>
consteval Guesses<K> make_guesses(const std::array<std::string_view, K>& names) {
  Guesses<K> g;
  for (size_t i = 0; i < K; ++i) {
    if (names[i].size() < 4) throw "a keyword shorter than four bytes";
    const uint32_t four = lowered4_of(names[i]);
    size_t at = 0;
    while (at < g.n && g.fours[at] != four) ++at;
    if (at == g.n) g.fours[g.n++] = four;
    Guess& x = g.guesses[at];
    if (names[i].size() == 4) {
      x.alone = static_cast<Keyword>(i);
      continue;
    }
    size_t c = 0;
    while (c < x.longer.size() && x.longer[c] != Keyword::other) ++c;
    if (c == x.longer.size()) throw "more than three keywords go on after the same four bytes";
    x.longer[c] = static_cast<Keyword>(i);
  }
  return g;
}
inline constexpr Guesses<kKeywords> kGuesses = make_guesses(kNames);
inline constexpr byte_search::WordSet<kGuesses.n> kFirstFourSet(kGuesses.fours.data());
inline constexpr size_t kSlots = std::size(kFirstFourSet.slots);
// The guess of each slot of the set, so that a word's slot gives it with
// no step through the word's index; an empty slot's is all `other`.
inline constexpr auto kSlotGuesses = [] {
  std::array<Guess, kSlots> by_slot{};
  for (size_t i = 0; i < kSlots; ++i)
    if (const int at = kFirstFourSet.index[i]; at >= 0) by_slot[i] = kGuesses.guesses[static_cast<size_t>(at)];
  return by_slot;
}();

// Which of several keywords that go on after the same four bytes the line
// at k (n bytes) begins with, compared as line_keyword compares an ASCII
// keyword; `include`, which is always looked at, where a byte outside
// ASCII may fold to the letter that tells them apart.
inline Keyword longer_keyword(const char* k, size_t n, const Guess& g) {
  for (const Keyword keyword : g.longer) {
    if (keyword == Keyword::other) break;
    const std::string_view name = kNames[static_cast<size_t>(keyword)];
    size_t i = 4;
    for (; i < name.size() && i < n; ++i) {
      if (static_cast<unsigned char>(k[i]) >= 0x80) return Keyword::include;
      if (static_cast<char>(k[i] | 0x20) != name[i]) break;
    }
    if (i == name.size() && (n == i || ends_keyword(k[i]))) return keyword;
  }
  return Keyword::other;
}

}  // namespace config_line_detail

// What the line at k (n bytes to its end, a carriage return there counted
// or not) can begin with, from one look at its first four bytes: `other`
// for none of our keywords, which are four bytes or more, else the one it
// can be (line_keyword confirms it). Four bytes not all ASCII may hold a
// character that folds to a letter of one (see keyword_of): such a line is
// guessed to be an Include line, which is always looked at.
inline Keyword keyword_guess(const char* k, size_t n) {
  using namespace config_line_detail;
  if (n < 4) return Keyword::other;
  const uint32_t word = byte_search::lowered4(k);
  const uint32_t at = kFirstFourSet.slot_of(word);
  if (kFirstFourSet.slots[at] == word) {
    const Guess& guess = kSlotGuesses[at];
    if (n == 4 || ends_keyword(k[4])) return guess.alone;
    return guess.longer[1] == Keyword::other ? guess.longer[0] : longer_keyword(k, n, guess);
  }
  return (word & 0x80808080u) != 0 ? Keyword::include : Keyword::other;
}

// Where the value begins in `rest`, the line after its keyword.
size_t value_start(std::string_view rest);

// The value up to the first "#", trailing white space included, as Host
// lines take it; config_value, without that white space, as the others do.
std::string_view raw_value(std::string_view value);
std::string_view config_value(std::string_view value);
