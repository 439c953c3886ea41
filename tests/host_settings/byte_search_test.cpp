// The reader's byte searches against their plain twins, in both byte orders
// and with vectors where the machine has them, at every length and
// alignment, on bytes that the classic zero-byte test confuses with the
// ones searched for.
#include "host_settings/byte_search.h"

#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

namespace bs = byte_search;
constexpr auto kLittle = std::endian::little, kBig = std::endian::big;

// The bytes searched for, and bytes one below, one above and one bit away
// from each, with NUL and bytes around 0x80.
const std::string kConfusable = std::string(
                                    "\n\v\t\b\x0b\f\r \x1f!\"#=\x01\x7f\x80\x81\x8a\xa0\xff"
                                    "a") +
                                '\0';

std::string shown(const std::string& text) {
  std::string out;
  for (const unsigned char c : text)
    out += (c >= 0x21 && c < 0x7f) ? std::string(1, static_cast<char>(c)) : "\\x" + std::to_string(c);
  return out;
}

using Marker = void (*)(const char*, size_t, uint64_t*, uint64_t*);

// Every form marks the same bits as the plain one, for the text from every
// start; the text sits in a buffer of exactly its size, so that the
// sanitizers see any load past its end.
void expect_twins_agree(const std::string& text) {
  const auto bytes = std::make_unique<char[]>(text.size() + 1);
  text.copy(bytes.get(), text.size());
  const Marker forms[] = {bs::mark_lines, bs::mark_lines_by_block<bs::words::mark_block<kLittle>>,
                          bs::mark_lines_by_block<bs::words::mark_block<kBig>>};
  for (size_t from = 0; from <= text.size(); ++from) {
    const size_t n = text.size() - from;
    std::vector<uint64_t> lf(bs::mask_words(n), ~uint64_t{0}), nb(bs::mask_words(n), ~uint64_t{0});
    bs::plain::mark_lines(bytes.get() + from, n, lf.data(), nb.data());
    for (const Marker mark : forms) {
      std::vector<uint64_t> lf2(bs::mask_words(n), ~uint64_t{0}), nb2(bs::mask_words(n), ~uint64_t{0});
      mark(bytes.get() + from, n, lf2.data(), nb2.data());
      ASSERT_EQ(lf2, lf) << shown(text) << " from " << from;
      ASSERT_EQ(nb2, nb) << shown(text) << " from " << from;
    }
    // next_bit finds what a byte loop finds, up to the end marked.
    bs::mark_end(lf.data(), n);
    for (size_t at = 0; at <= n; ++at) {
      size_t want = at;
      while (want < n && bytes[from + want] != '\n') ++want;
      ASSERT_EQ(bs::next_bit(lf.data(), at), want) << shown(text) << " from " << from << ", at " << at;
    }
    if (n < 4) continue;
    for (const char* word : {"host", "incl", "matc"})
      ASSERT_EQ(bs::lowered4(bytes.get() + from) == bs::lowered4_of(word),
                bs::plain::lowered4_is(bytes.get() + from, word))
          << shown(text) << " from " << from;
  }
}

TEST(ByteSearch, TargetAfterConfusableBytes) {
  for (const char c : {'\n', ' ', '\t'}) {
    for (const char neighbour :
         {static_cast<char>(c ^ 1), static_cast<char>(c + 1), static_cast<char>(c - 1), static_cast<char>(c | 0x80)}) {
      for (size_t at = 0; at < 70; at += 3) {
        std::string text(70, neighbour);
        text[at] = c;
        expect_twins_agree(text);
      }
    }
  }
}

TEST(ByteSearch, ConfigurationLines) {
  for (const std::string text :
       {"HostName hw\v\n", "  \t  \t Port=22 # x\n", "Host\ta!b<c=d\r\n#\"# x\n", "IdentityFile \"~/.ssh/id\"\f#\n",
        "\xc4\xb0nclude  \x01\x0b\n", "HOST hOsT iNcL MATC"})
    expect_twins_agree(text + text + text + text + text);
}

TEST(ByteSearch, RandomConfusableBytes) {
  std::mt19937 random(18);
  std::uniform_int_distribution<size_t> pick(0, kConfusable.size() - 1), length(0, 200);
  for (int round = 0; round < 300; ++round) {
    std::string text(length(random), ' ');
    for (char& c : text) c = kConfusable[pick(random)];
    expect_twins_agree(text);
  }
}

// A set of words finds each of its words and nothing else, as a search
// word by word does.
TEST(ByteSearch, WordSet) {
  static constexpr uint32_t words[] = {bs::lowered4_of("host"), bs::lowered4_of("user"), bs::lowered4_of("port"),
                                       bs::lowered4_of("iden"), bs::lowered4_of("incl"), bs::lowered4_of("matc")};
  constexpr bs::WordSet<6> set(words);
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(set.find(words[i]), static_cast<int>(i));
  std::mt19937 random(20);
  for (int i = 0; i < 100000; ++i) {
    // Words one byte away from ours, and any at all.
    uint32_t word = words[random() % 6];
    if (i % 2 == 0)
      word ^= static_cast<uint32_t>(random() & 0xFF) << (8 * (random() % 4));
    else
      word = static_cast<uint32_t>(random()) | 0x20202020u;
    EXPECT_EQ(set.find(word), bs::plain::find_word(words, word)) << word;
  }
}

// One bit for each byte, the first byte lowest, in either order.
TEST(ByteSearch, GatherOneBitPerByte) {
  const std::string text("\x80\x00\x80\x80\x00\x00\x00\x80", 8);
  EXPECT_EQ(bs::words::gather<kLittle>(bs::load8<kLittle>(text.data())), 0x8Du);
  EXPECT_EQ(bs::words::gather<kBig>(bs::load8<kBig>(text.data())), 0x8Du);
}

}  // namespace
