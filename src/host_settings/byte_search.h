// The reader's byte searches, many bytes at a time (all of its word and
// vector code): the line feeds and the bytes other than blanks of a buffer
// as bit masks, and a keyword's first four bytes against a set of words.
// Each has a plain twin in byte_search::plain, one byte at a time, which the
// tests and the fuzz target compare it with. The eight-byte code takes its
// loads' byte order as a template parameter, so that the big-endian path
// runs (and is compared) on little-endian machines too. amd64 uses SSE2,
// which every amd64 has; AVX2, chosen at run time, could not pay for its
// dispatch and second twin: the masks are about a tenth of the reader's
// instructions (doc/benchmarks.md).
#pragma once

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace byte_search {

inline constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
inline constexpr std::endian kNative = std::endian::native;
static_assert(kNative == std::endian::little || kNative == std::endian::big, "bytes in a word in neither order");

// The masks are words of 64 bits: bit j of word w stands for byte 64 w + j.
inline constexpr size_t kBlock = 64;
inline constexpr size_t mask_words(size_t bytes) { return bytes / kBlock + 1; }

// Eight bytes from p; the first is the lowest byte of the word in
// little-endian order and the highest in big-endian order.
template <std::endian order = kNative>
inline uint64_t load8(const char* p) {
  uint64_t x;
  ::memcpy(&x, p, 8);
  if constexpr (order != kNative) x = __builtin_bswap64(x);
  return x;
}

// The high bit of every byte of x below n (n <= 0x80), exact per byte: each
// byte is computed with its high bit set, so no borrow crosses bytes (in the
// classic (x - kOnes) & ~x & kHighs one flags a 0x01 above a zero byte).
inline uint64_t bytes_below(uint64_t x, uint64_t n) { return ~((x | kHighs) - kOnes * n) & ~x & kHighs; }
inline uint64_t bytes_equal(uint64_t x, unsigned char c) { return bytes_below(x ^ (kOnes * c), 1); }

// The four bytes at p with 0x20 ORed into each: equal to lowered4_of a
// lower-case word only for the word in any case of its letters. Both sides
// are loaded alike, so the byte order does not matter.
inline uint32_t lowered4(const char* p) {
  uint32_t x;
  ::memcpy(&x, p, 4);
  return x | 0x20202020u;
}

inline constexpr uint32_t lowered4_of(std::string_view lower) {
  return std::bit_cast<uint32_t>(std::array<char, 4>{lower[0], lower[1], lower[2], lower[3]}) | 0x20202020u;
}

// A set of lowered4 words, each found with one comparison: a
// multiplication, searched for at compile time (the words' values follow
// the byte order), puts each in a slot of its own: of eight for up to
// eight words, else of four times as many as the next power of two.
template <size_t N>
struct WordSet {
  static constexpr unsigned kBits = N <= 8 ? 3 : static_cast<unsigned>(std::bit_width(N - 1)) + 2;
  static constexpr size_t kSlots = size_t{1} << kBits;
  static constexpr uint32_t slot(uint32_t word, uint32_t multiplier) { return (word * multiplier) >> (32 - kBits); }

  // From the first N of `words`.
  explicit constexpr WordSet(const uint32_t* words) {
    for (multiplier = 1;; multiplier += 2) {
      for (int& i : index) i = -1;
      bool distinct = true;
      for (size_t i = 0; i < N && distinct; ++i) {
        const uint32_t at = slot(words[i], multiplier);
        distinct = index[at] < 0;
        slots[at] = words[i];
        index[at] = static_cast<int>(i);
      }
      if (distinct) return;
    }
  }

  // The index of `word` in the words given, or -1. No lowered4 word is 0,
  // which the empty slots hold.
  constexpr int find(uint32_t word) const {
    const uint32_t at = slot_of(word);
    return slots[at] == word ? index[at] : -1;
  }
  constexpr uint32_t slot_of(uint32_t word) const { return slot(word, multiplier); }

  uint32_t multiplier = 1;
  uint32_t slots[kSlots] = {};
  int index[kSlots] = {};
};

// The plain twins: what each search gives, one byte at a time.
namespace plain {

inline bool is_blank(char c) { return c == ' ' || c == '\t'; }

// Bits for the n bytes at p: line feeds into line_feeds, bytes other than
// a space or a tab into non_blanks, mask_words(n) words each; the bits
// from n on in the last word are clear.
inline void mark_lines(const char* p, size_t n, uint64_t* line_feeds, uint64_t* non_blanks) {
  for (size_t w = 0; w < mask_words(n); ++w) line_feeds[w] = non_blanks[w] = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint64_t bit = uint64_t{1} << (i % kBlock);
    if (p[i] == '\n') line_feeds[i / kBlock] |= bit;
    if (!is_blank(p[i])) non_blanks[i / kBlock] |= bit;
  }
}

// Whether the four bytes at p, with 0x20 ORed into each, are `lower`.
inline bool lowered4_is(const char* p, const char* lower) {
  for (size_t i = 0; i < 4; ++i)
    if (static_cast<char>(p[i] | 0x20) != lower[i]) return false;
  return true;
}

// WordSet::find, word by word.
template <size_t N>
inline int find_word(const uint32_t (&words)[N], uint32_t word) {
  for (size_t i = 0; i < N; ++i)
    if (words[i] == word) return static_cast<int>(i);
  return -1;
}

}  // namespace plain

// The eight-byte form, without vectors, in a given byte order.
namespace words {

// One bit for each byte of a load, from the byte's high bit (the others
// clear), the first byte lowest: the multiplication moves the bit of byte
// i to bit 56 + i, and no two of its terms meet.
template <std::endian order>
inline uint64_t gather(uint64_t highs) {
  if constexpr (order == std::endian::big) highs = __builtin_bswap64(highs);
  return ((highs >> 7) * 0x0102040810204080) >> 56;
}

template <std::endian order>
inline void mark_block(const char* p, uint64_t& line_feeds, uint64_t& non_blanks) {
  uint64_t lf = 0, others = 0;  // not through the references, which may alias p
  for (size_t i = 0; i < kBlock / 8; ++i) {
    const uint64_t x = load8<order>(p + 8 * i);
    const uint64_t blanks = bytes_equal(x, ' ') | bytes_equal(x, '\t');
    lf |= gather<order>(bytes_equal(x, '\n')) << (8 * i);
    others |= gather<order>(~blanks & kHighs) << (8 * i);
  }
  line_feeds = lf;
  non_blanks = others;
}

}  // namespace words

#if defined(__SSE2__)
namespace vectors {

// The line feeds and the blanks of 16 bytes, one bit each.
inline void mark16(const char* p, unsigned& line_feeds, unsigned& blanks) {
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  line_feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, _mm_set1_epi8('\n'))));
  blanks = static_cast<unsigned>(
      _mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\t')))));
}

inline void mark_block(const char* p, uint64_t& line_feeds, uint64_t& non_blanks) {
  unsigned lf[4], blanks[4];  // not through the references, which may alias p
  mark16(p, lf[0], blanks[0]);
  mark16(p + 16, lf[1], blanks[1]);
  mark16(p + 32, lf[2], blanks[2]);
  mark16(p + 48, lf[3], blanks[3]);
  const auto join = [](const unsigned(&m)[4]) {
    return uint64_t{m[0]} | uint64_t{m[1]} << 16 | uint64_t{m[2]} << 32 | uint64_t{m[3]} << 48;
  };
  line_feeds = join(lf);
  non_blanks = ~join(blanks);
}

}  // namespace vectors
#endif

// plain::mark_lines a block of 64 bytes at a time; the last bytes are
// copied into a block of their own, so that no load reaches past p + n.
template <auto mark_block>
inline void mark_lines_by_block(const char* p, size_t n, uint64_t* line_feeds, uint64_t* non_blanks) {
  size_t w = 0;
  for (; (w + 1) * kBlock <= n; ++w) mark_block(p + w * kBlock, line_feeds[w], non_blanks[w]);
  char last[kBlock] = {};
  const size_t rest = n - w * kBlock;
  ::memcpy(last, p + w * kBlock, rest);
  mark_block(last, line_feeds[w], non_blanks[w]);
  const uint64_t kept = rest == 0 ? 0 : ~uint64_t{0} >> (kBlock - rest);
  line_feeds[w] &= kept;
  non_blanks[w] &= kept;
}

inline void mark_lines(const char* p, size_t n, uint64_t* line_feeds, uint64_t* non_blanks) {
#if defined(__SSE2__)
  mark_lines_by_block<vectors::mark_block>(p, n, line_feeds, non_blanks);
#else
  mark_lines_by_block<words::mark_block<kNative>>(p, n, line_feeds, non_blanks);
#endif
}

// Sets the bit of byte `end`, after the bytes mark_lines marked (in the
// word that holds it, whose bits from `end` on mark_lines left clear): a
// search of the mask then always ends there, with no test of its bound.
inline void mark_end(uint64_t* mask, size_t end) { mask[end / kBlock] |= uint64_t{1} << (end % kBlock); }

// The first set bit of `mask` at or after `from`; the mask has a bit set
// at `from` or after it (see mark_end).
inline size_t next_bit(const uint64_t* mask, size_t from) {
  size_t w = from / kBlock;
  uint64_t bits = mask[w] >> (from % kBlock);
  if (bits != 0) return from + static_cast<size_t>(std::countr_zero(bits));
  while ((bits = mask[++w]) == 0) {
  }
  return w * kBlock + static_cast<size_t>(std::countr_zero(bits));
}

}  // namespace byte_search
