// Searching bytes eight or sixteen at a time, for the scanner of
// configuration lines. Loads stay below the bound each function is given.
//
// Each search has a plain twin in byte_search::plain, one byte at a time,
// that gives the same answer for every input; the tests and the fuzz target
// of the reader compare them. The eight-byte code takes the byte order of
// its loads as a template parameter, so that the big-endian path runs (and
// is compared) on little-endian machines too; the reader uses the native
// order.
#pragma once

#include <string.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <bit>
#include <cstddef>
#include <cstdint>

namespace byte_search {

inline constexpr uint64_t kOnes = 0x0101010101010101, kHighs = 0x8080808080808080;
inline constexpr std::endian kNative = std::endian::native;
static_assert(kNative == std::endian::little || kNative == std::endian::big, "bytes in a word in neither order");

// Eight bytes from p; the first is the lowest byte of the word in
// little-endian order and the highest in big-endian order.
template <std::endian order = kNative>
inline uint64_t load8(const char* p) {
  uint64_t x;
  ::memcpy(&x, p, 8);
  if constexpr (order != kNative) x = __builtin_bswap64(x);
  return x;
}

// The high bit of every byte of x below n (n <= 0x80); exact per byte: each
// byte is computed with its high bit set, so that no borrow crosses into
// the next byte. (The classic (x - kOnes) & ~x & kHighs is not: a borrow
// out of a zero byte flags a 0x01 above it, so only its least significant
// flag is exact, which is the first byte on little-endian machines only.)
inline uint64_t bytes_below(uint64_t x, uint64_t n) { return ~((x | kHighs) - kOnes * n) & ~x & kHighs; }
inline uint64_t bytes_equal(uint64_t x, unsigned char c) { return bytes_below(x ^ (kOnes * c), 1); }

// The index of the first byte of a load whose mask bits are set; mask != 0.
template <std::endian order = kNative>
inline size_t first_byte(uint64_t mask) {
  if constexpr (order == std::endian::little)
    return static_cast<size_t>(__builtin_ctzll(mask)) / 8;
  else
    return static_cast<size_t>(__builtin_clzll(mask)) / 8;
}

// The first `bytes` bytes of a load (bytes <= 8).
template <std::endian order = kNative>
inline uint64_t first_bytes(size_t bytes) {
  if (bytes == 0) return 0;
  if constexpr (order == std::endian::little)
    return ~uint64_t{0} >> (64 - 8 * bytes);
  else
    return ~uint64_t{0} << (64 - 8 * bytes);
}

inline uint32_t load4(const char* p) {
  uint32_t x;
  ::memcpy(&x, p, 4);
  return x;
}

// The plain twins: what each search gives, one byte at a time.
namespace plain {

inline const char* skip_blanks(const char* p, const char* end) {
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

inline const char* find_byte(const char* p, const char* limit, char c) {
  while (p < limit && *p != c) ++p;
  return p < limit ? p : nullptr;
}

inline bool ends_keyword_run(char c) {
  const auto b = static_cast<unsigned char>(c);
  return b < 0x21 || b == '=' || b >= 0x80;
}

inline const char* find_keyword_stop(const char* p, const char* end) {
  while (p < end && !ends_keyword_run(*p)) ++p;
  return p;
}

}  // namespace plain

// The eight-byte searches in a given byte order, without vectors.
namespace words {

template <std::endian order>
inline const char* skip_blanks(const char* p, const char* end) {
  // Indentation is mostly spaces: the first byte that is not one, from a
  // load in which spaces are zero.
  while (p + 8 <= end) {
    const uint64_t others = load8<order>(p) ^ (kOnes * ' ');
    if (others != 0) {
      p += first_byte<order>(others);
      break;
    }
    p += 8;
  }
  return plain::skip_blanks(p, end);
}

template <std::endian order>
inline const char* find_byte(const char* p, const char* limit, const char* readable, char c) {
  for (; p < limit && p + 8 <= readable; p += 8) {
    const uint64_t found = bytes_equal(load8<order>(p), static_cast<unsigned char>(c));
    if (found != 0) return p + first_byte<order>(found) < limit ? p + first_byte<order>(found) : nullptr;
  }
  return plain::find_byte(p, limit, c);
}

template <std::endian order>
inline const char* find_keyword_stop(const char* p, const char* end) {
  for (; p + 8 <= end; p += 8) {
    const uint64_t x = load8<order>(p);
    const uint64_t stop = bytes_below(x, 0x21) | bytes_equal(x, '=') | (x & kHighs);
    if (stop != 0) return p + first_byte<order>(stop);
  }
  return plain::find_keyword_stop(p, end);
}

}  // namespace words

// The first byte in [p, end) that is neither a space nor a tab, or end.
inline const char* skip_blanks(const char* p, const char* end) {
#if defined(__SSE2__)
  // Sixteen bytes at a time: the first that is neither a space nor a tab.
  while (p + 16 <= end) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i blank = _mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(' ')), _mm_cmpeq_epi8(x, _mm_set1_epi8('\t')));
    const auto others = static_cast<unsigned>(~_mm_movemask_epi8(blank)) & 0xFFFF;
    if (others != 0) return p + __builtin_ctz(others);
    p += 16;
  }
#endif
  return words::skip_blanks<kNative>(p, end);
}

// The first byte c in [p, limit), or null; bytes up to `readable` may be
// loaded.
inline const char* find_byte(const char* p, const char* limit, const char* readable, char c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  for (; p < limit && p + 16 <= readable; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, wanted)));
    if (found != 0) return p + __builtin_ctz(found) < limit ? p + __builtin_ctz(found) : nullptr;
  }
#endif
  return words::find_byte<kNative>(p, limit, readable, c);
}

inline const char* find_line_feed(const char* p, const char* end) { return find_byte(p, end, end, '\n'); }

// The first byte in [p, end) that ends a run of plain keyword bytes: one
// below "!", "=", or one above 0x7F (which the keyword's reader looks at
// byte by byte); or end.
inline const char* find_keyword_stop(const char* p, const char* end) {
  return words::find_keyword_stop<kNative>(p, end);
}

}  // namespace byte_search
