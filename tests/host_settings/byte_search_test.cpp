// The word-at-a-time searches against their plain twins, in both byte
// orders and with vectors where the machine has them, at every alignment,
// on bytes that the classic zero-byte test confuses with the target.
#include "host_settings/byte_search.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using byte_search::words::find_byte;
using byte_search::words::find_keyword_stop;
using byte_search::words::skip_blanks;
namespace plain = byte_search::plain;
constexpr auto kLittle = std::endian::little, kBig = std::endian::big;

// The bytes the scanner searches for, and bytes one below, one above and
// one bit away from each (the classic test flags target ^ 1 next to a
// match), with NUL and bytes around 0x80.
const std::string kConfusable = std::string(
                                    "\n\v\t\f\r \x1f!\"#$<=>\x01\x7f\x80\x81\xff"
                                    "a") +
                                '\0';
const char kTargets[] = {'\n', '#', '=', ' ', '\t', '\0', '\x80'};

// A buffer of exactly the text's size, so that the sanitizers see any load
// past its end.
struct Buffer {
  explicit Buffer(const std::string& text) : size(text.size()), bytes(std::make_unique<char[]>(text.size())) {
    text.copy(bytes.get(), size);
  }
  size_t size;
  std::unique_ptr<char[]> bytes;
  const char* at(size_t i) const { return bytes.get() + i; }
};

std::string shown(const std::string& text) {
  std::string out;
  for (const unsigned char c : text)
    out += (c >= 0x21 && c < 0x7f) ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
  return out;
}

// Every search from every start, to every limit, with loads allowed up to
// the limit or to the end of the buffer.
void expect_twins_agree(const std::string& text) {
  const Buffer b(text);
  const char* const end = b.at(b.size);
  for (size_t from = 0; from <= b.size; ++from) {
    const char* const p = b.at(from);
    const char* const blanks = plain::skip_blanks(p, end);
    ASSERT_EQ(skip_blanks<kLittle>(p, end), blanks) << shown(text) << " from " << from;
    ASSERT_EQ(skip_blanks<kBig>(p, end), blanks) << shown(text) << " from " << from;
    ASSERT_EQ(byte_search::skip_blanks(p, end), blanks) << shown(text) << " from " << from;
    const char* const stop = plain::find_keyword_stop(p, end);
    ASSERT_EQ(find_keyword_stop<kLittle>(p, end), stop) << shown(text) << " from " << from;
    ASSERT_EQ(find_keyword_stop<kBig>(p, end), stop) << shown(text) << " from " << from;
    ASSERT_EQ(byte_search::find_keyword_stop(p, end), stop) << shown(text) << " from " << from;
    for (size_t to = from; to <= b.size; ++to) {
      const char* const limit = b.at(to);
      for (const char c : kTargets) {
        const char* const found = plain::find_byte(p, limit, c);
        for (const char* readable : {limit, end}) {
          const auto where = [&] {
            return shown(text) + " [" + std::to_string(from) + ", " + std::to_string(to) + ") for " +
                   shown(std::string(1, c));
          };
          ASSERT_EQ(find_byte<kLittle>(p, limit, readable, c), found) << where();
          ASSERT_EQ(find_byte<kBig>(p, limit, readable, c), found) << where();
          ASSERT_EQ(byte_search::find_byte(p, limit, readable, c), found) << where();
        }
      }
    }
  }
}

// The target at each place, with its confusable neighbours all before it:
// the fault of taking a borrow for a match shows here in big-endian order.
TEST(ByteSearch, TargetAfterConfusableBytes) {
  for (const char c : kTargets) {
    for (const char neighbour : {static_cast<char>(c ^ 1), static_cast<char>(c + 1), static_cast<char>(c - 1)}) {
      for (size_t at = 0; at < 20; ++at) {
        std::string text(20, neighbour);
        text[at] = c;
        expect_twins_agree(text);
        expect_twins_agree(text.substr(0, at));  // no target at all
      }
    }
  }
}

TEST(ByteSearch, ConfigurationLines) {
  for (const std::string text : {"HostName hw\v\n", "  \t  \t Port=22 # x\n", "Host\ta!b<c=d\r\n#\"# x\n",
                                 "IdentityFile \"~/.ssh/id\"\f#\n", "\xc4\xb0nclude  \x01\x0b\n"})
    expect_twins_agree(text);
}

TEST(ByteSearch, RandomConfusableBytes) {
  std::mt19937 random(18);
  std::uniform_int_distribution<size_t> pick(0, kConfusable.size() - 1), length(0, 40);
  for (int round = 0; round < 1500; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = kConfusable[pick(random)];
    expect_twins_agree(text);
  }
}

// A load masked to its first bytes holds those bytes and zeros, in either
// order.
TEST(ByteSearch, FirstBytesOfALoad) {
  const std::string text = "\x01\x02\x03\x04\x05\x06\x07\x08";
  for (size_t n = 0; n <= 8; ++n) {
    std::string kept = text.substr(0, n);
    kept.resize(8, '\0');
    EXPECT_EQ(byte_search::load8<kLittle>(text.data()) & byte_search::first_bytes<kLittle>(n),
              byte_search::load8<kLittle>(kept.data()));
    EXPECT_EQ(byte_search::load8<kBig>(text.data()) & byte_search::first_bytes<kBig>(n),
              byte_search::load8<kBig>(kept.data()));
  }
  EXPECT_EQ(byte_search::load8<kBig>(text.data()), uint64_t{0x0102030405060708});
  EXPECT_EQ(byte_search::load8<kLittle>(text.data()), uint64_t{0x0807060504030201});
}

}  // namespace
