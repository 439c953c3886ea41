#include "reference_unicode.h"

#include <locale.h>
#include <stdio.h>
#include <wctype.h>

#include <cstdlib>
#include <iterator>

namespace {

// Unicode's well-formed byte sequences: a lead byte range, the range its
// second byte must fall in, and the length; later bytes are 80..BF.
struct Sequence {
  unsigned char lead_lo, lead_hi, second_lo, second_hi;
  size_t length;
};
constexpr Sequence kWellFormed[] = {
    {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3}, {0xED, 0xED, 0x80, 0x9F, 3},
    {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4}, {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
};

// The length of the well-formed sequence above 0x7F at s[pos]; 0 for none.
size_t sequence_length(std::string_view s, size_t pos) {
  const auto at = [&](size_t i) { return static_cast<unsigned char>(s[pos + i]); };
  for (const Sequence& seq : kWellFormed) {
    if (at(0) < seq.lead_lo || at(0) > seq.lead_hi) continue;
    if (s.size() - pos < seq.length || at(1) < seq.second_lo || at(1) > seq.second_hi) return 0;
    for (size_t i = 2; i < seq.length; ++i)
      if (at(i) < 0x80 || at(i) > 0xBF) return 0;
    return seq.length;
  }
  return 0;
}

struct Range {
  char32_t lo, hi;
};

bool in(const Range* begin, const Range* end, char32_t c) {
  for (const Range* r = begin; r != end; ++r)
    if (r->lo <= c && c <= r->hi) return true;
  return false;
}

// The C library's print class holds every assigned character but the
// controls and the line and paragraph separators: besides the wanted
// categories, the space separators, the format characters and private use.
// These are the last three, U+0020 aside, as of Unicode 15.0.
constexpr Range kPrintButNotWanted[] = {
    {0x00A0, 0x00A0},   {0x00AD, 0x00AD},     {0x0600, 0x0605},   {0x061C, 0x061C},   {0x06DD, 0x06DD},
    {0x070F, 0x070F},   {0x0890, 0x0891},     {0x08E2, 0x08E2},   {0x1680, 0x1680},   {0x180E, 0x180E},
    {0x2000, 0x200F},   {0x202A, 0x202F},     {0x205F, 0x2064},   {0x2066, 0x206F},   {0x3000, 0x3000},
    {0xE000, 0xF8FF},   {0xFEFF, 0xFEFF},     {0xFFF9, 0xFFFB},   {0x110BD, 0x110BD}, {0x110CD, 0x110CD},
    {0x13430, 0x1343F}, {0x1BCA0, 0x1BCA3},   {0x1D173, 0x1D17A}, {0xE0001, 0xE0001}, {0xE0020, 0xE007F},
    {0xF0000, 0xFFFFD}, {0x100000, 0x10FFFD},
};

// What Unicode 15.0 added in the wanted categories, for a C library that
// knows an older version (glibc 2.36 knows 14.0).
constexpr Range kNewIn15[] = {
    {0x0CF3, 0x0CF3},   {0x0ECE, 0x0ECE},   {0x10EFD, 0x10EFF}, {0x1123F, 0x11241}, {0x11B00, 0x11B09},
    {0x11F00, 0x11F10}, {0x11F12, 0x11F3A}, {0x11F3E, 0x11F59}, {0x1342F, 0x1342F}, {0x13440, 0x13455},
    {0x1B132, 0x1B132}, {0x1B155, 0x1B155}, {0x1D2C0, 0x1D2D3}, {0x1DF25, 0x1DF2A}, {0x1E030, 0x1E06D},
    {0x1E08F, 0x1E08F}, {0x1E4D0, 0x1E4F9}, {0x1F6DC, 0x1F6DC}, {0x1F774, 0x1F776}, {0x1F77B, 0x1F77F},
    {0x1F7D9, 0x1F7D9}, {0x1FA75, 0x1FA77}, {0x1FA87, 0x1FA88}, {0x1FAAD, 0x1FAAF}, {0x1FABB, 0x1FABD},
    {0x1FABF, 0x1FABF}, {0x1FACE, 0x1FACF}, {0x1FADA, 0x1FADB}, {0x1FAE8, 0x1FAE8}, {0x1FAF7, 0x1FAF8},
    {0x2B739, 0x2B739}, {0x31350, 0x323AF},
};

}  // namespace

std::u32string reference_code_points(std::string_view s) {
  std::u32string out;
  for (size_t pos = 0; pos < s.size();) {
    const auto lead = static_cast<unsigned char>(s[pos]);
    if (lead < 0x80) {
      out += lead;
      ++pos;
      continue;
    }
    const size_t length = sequence_length(s, pos);
    if (length == 0) {
      out += U'\uFFFD';
      ++pos;
      continue;
    }
    // The lead byte keeps 7 - length bits, each later byte six.
    char32_t c = lead & (0x7F >> length);
    for (size_t i = 1; i < length; ++i) c = (c << 6) | (static_cast<unsigned char>(s[pos + i]) & 0x3F);
    out += c;
    pos += length;
  }
  return out;
}

std::string reference_sanitize(std::string_view s) {
  std::string out;
  for (const char32_t c : reference_code_points(s)) reference_append_utf8(out, c);
  return out;
}

void reference_append_utf8(std::string& out, char32_t c) {
  const auto byte = [&](char32_t value) { out += static_cast<char>(value); };
  if (c < 0x80) {
    byte(c);
    return;
  }
  const size_t length = c < 0x800 ? 2 : c < 0x10000 ? 3 : 4;
  constexpr char32_t kLeadMarks[] = {0, 0, 0xC0, 0xE0, 0xF0};
  byte(kLeadMarks[length] | (c >> (6 * (length - 1))));
  for (size_t i = length - 1; i-- > 0;) byte(0x80 | ((c >> (6 * i)) & 0x3F));
}

bool reference_white_space(char32_t c) {
  static constexpr Range kWhiteSpace[] = {
      {0x0009, 0x000D}, {0x0020, 0x0020}, {0x0085, 0x0085}, {0x00A0, 0x00A0}, {0x1680, 0x1680},
      {0x2000, 0x200A}, {0x2028, 0x2029}, {0x202F, 0x202F}, {0x205F, 0x205F}, {0x3000, 0x3000},
  };
  return in(std::begin(kWhiteSpace), std::end(kWhiteSpace), c);
}

bool reference_printable(char32_t c) {
  if (c < 0x80) return c >= 0x20 && c != 0x7F;
  if (in(std::begin(kNewIn15), std::end(kNewIn15), c)) return true;
  return iswprint(static_cast<wint_t>(c)) != 0 && !in(std::begin(kPrintButNotWanted), std::end(kPrintButNotWanted), c);
}

void reference_use_utf8_locale() {
  // A locale without Unicode's classes would make every ideograph unprintable.
  // cppcheck-suppress knownConditionTrueFalse
  if (setlocale(LC_CTYPE, "C.UTF-8") == nullptr || iswprint(0x4E00) == 0) {
    fputs("this fuzz target needs the C.UTF-8 locale, with Unicode's character classes\n", stderr);
    std::abort();
  }
}
