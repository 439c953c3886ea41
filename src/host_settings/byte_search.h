// Searching bytes eight or sixteen at a time, for the scanner of
// configuration lines. Loads stay below the bound each function is given.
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

inline uint64_t load8(const char* p) {
  uint64_t x;
  ::memcpy(&x, p, 8);
  return x;
}

// The high bit of every byte of x below n (n <= 0x80); exact per byte.
inline uint64_t bytes_below(uint64_t x, uint64_t n) { return ~((x | kHighs) - kOnes * n) & ~x & kHighs; }
inline uint64_t bytes_equal(uint64_t x, unsigned char c) { return bytes_below(x ^ (kOnes * c), 1); }
// The index of the first byte of a load whose mask bits are set; mask != 0.
inline size_t first_byte(uint64_t mask) {
  if constexpr (std::endian::native == std::endian::little)
    return static_cast<size_t>(__builtin_ctzll(mask)) / 8;
  else
    return static_cast<size_t>(__builtin_clzll(mask)) / 8;
}

// The first `bytes` bytes of a load.
inline uint64_t first_bytes(size_t bytes) {
  if (bytes == 0) return 0;
  if constexpr (std::endian::native == std::endian::little)
    return ~uint64_t{0} >> (64 - 8 * bytes);
  else
    return ~uint64_t{0} << (64 - 8 * bytes);
}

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
  // Indentation is mostly spaces: the first byte that is not one, from a
  // load in which spaces are zero.
  while (p + 8 <= end) {
    const uint64_t others = load8(p) ^ (kOnes * ' ');
    if (others != 0) {
      p += first_byte(others);
      break;
    }
    p += 8;
  }
  while (p < end && (*p == ' ' || *p == '\t')) ++p;
  return p;
}

// The first byte c in [p, limit), or null; bytes up to `readable` may be
// loaded. The lowest byte that the classic zero-byte test flags is exact,
// and only the lowest is used.
inline const char* find_byte(const char* p, const char* limit, const char* readable, char c) {
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(c);
  for (; p < limit && p + 16 <= readable; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const auto found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, wanted)));
    if (found != 0) return p + __builtin_ctz(found) < limit ? p + __builtin_ctz(found) : nullptr;
  }
#endif
  const uint64_t pattern = kOnes * static_cast<unsigned char>(c);
  for (; p < limit && p + 8 <= readable; p += 8) {
    const uint64_t y = load8(p) ^ pattern;
    const uint64_t zero = (y - kOnes) & ~y & kHighs;
    if (zero != 0) return p + first_byte(zero) < limit ? p + first_byte(zero) : nullptr;
  }
  while (p < limit && *p != c) ++p;
  return p < limit ? p : nullptr;
}

inline const char* find_line_feed(const char* p, const char* end) { return find_byte(p, end, end, '\n'); }

inline uint32_t load4(const char* p) {
  uint32_t x;
  ::memcpy(&x, p, 4);
  return x;
}

}  // namespace byte_search
