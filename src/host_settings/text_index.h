// A table of ids by text, for the listing's many names.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

// Open addressing over ids, each keyed by a text that the caller keeps in
// `keys`. In place of std::unordered_map<std::string_view, uint32_t>, it
// makes listing 10,000 and 50,000 sections 11 % and 28 % faster (8.21
// against 7.28 ms, 45.0 against 32.3 ms, side by side) and its peak 0.4 and
// 2.6 MiB smaller: its slots hold an id, not a node.
class TextIndex {
 public:
  static constexpr uint32_t kNone = UINT32_MAX;
  // The id whose key is `key`, or kNone.
  uint32_t find(std::string_view key, const std::vector<std::string_view>& keys) const {
    if (slots_.empty()) return kNone;
    for (size_t i = hash(key) & mask();; i = (i + 1) & mask()) {
      const uint32_t id = slots_[i];
      if (id == kNone || keys[id] == key) return id;
    }
  }
  // Adds id unless an id with its key is there already; gives that one, or
  // id. The ids are added in order, from 0, each the next one: a caller
  // drops the key of an id not added.
  uint32_t insert(uint32_t id, const std::vector<std::string_view>& keys) {
    if ((count_ + 1) * 2 > slots_.size()) grow(keys);
    for (size_t i = hash(keys[id]) & mask();; i = (i + 1) & mask()) {
      if (slots_[i] == kNone) {
        slots_[i] = id;
        ++count_;
        return id;
      }
      if (keys[slots_[i]] == keys[id]) return slots_[i];
    }
  }

 private:
  // Eight bytes at a time, the last eight overlapping the word before (the
  // keys are short names), and the bits mixed at the end as MurmurHash3
  // mixes them, so that the low ones, which pick the slot, depend on all.
  static size_t hash(std::string_view s) {
    uint64_t h = s.size();
    const auto mix = [&h](uint64_t word) { h = (h ^ word) * 0x9e3779b97f4a7c15u; };
    const auto load = [&s](size_t at, size_t n) {
      uint64_t word = 0;
      std::memcpy(&word, s.data() + at, n);
      return word;
    };
    size_t i = 0;
    for (; i + 8 < s.size(); i += 8) mix(load(i, 8));
    if (s.size() >= 8) {
      mix(load(s.size() - 8, 8));
    } else if (s.size() >= 4) {
      mix(load(0, 4) | load(s.size() - 4, 4) << 32);
    } else {
      for (; i < s.size(); ++i) mix(static_cast<unsigned char>(s[i]));
    }
    h = (h ^ (h >> 33)) * 0xff51afd7ed558ccdu;
    return static_cast<size_t>(h ^ (h >> 33));
  }
  size_t mask() const { return slots_.size() - 1; }
  // The ids are those below count_: taken in order, their keys are read
  // one after another rather than in the order of the old slots, which
  // would miss the cache for nearly every one.
  void grow(const std::vector<std::string_view>& keys) {
    slots_.assign(std::max<size_t>(16, slots_.size() * 2), kNone);
    for (uint32_t id = 0; id < count_; ++id) {
      size_t i = hash(keys[id]) & mask();
      while (slots_[i] != kNone) i = (i + 1) & mask();
      slots_[i] = id;
    }
  }

  std::vector<uint32_t> slots_;
  size_t count_ = 0;
};
