// The literal names of the Host lines of a configuration tree, split once
// for the listing.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>
#include <vector>

#include "host_settings/config_tree.h"

// Calls f with each piece of a Host line's value, split at spaces.
template <typename F>
void for_each_piece(std::string_view patterns, F f) {
  for (size_t pos = 0; pos < patterns.size();) {
    size_t end = patterns.find(' ', pos);
    if (end == std::string_view::npos) end = patterns.size();
    if (end > pos) f(patterns.substr(pos, end - pos));
    pos = end + 1;
  }
}

inline bool is_wildcard(std::string_view piece) {
  return std::any_of(piece.begin(), piece.end(), [](char c) { return c == '*' || c == '?'; });
}

// What the sets need of each Host line: the aliases its literal patterns
// name, and whether it holds a negation or a wildcard, whose candidates
// are tested.
struct LineLiterals {
  enum : uint8_t { negated = 1, wildcard = 2, undecoded = 4 };  // undecoded: a literal that is not ASCII
  std::vector<uint8_t> flags;                                   // by Host line
  std::vector<uint32_t> starts{0};                              // ids of line i: [starts[i], starts[i + 1])
  std::vector<uint32_t> ids;
};

// Splits every Host line once: its literal pieces become aliases (each
// once, in order) and the line's ids; the flags say what else it holds.
void split_host_lines(const ConfigTree& tree, std::vector<std::string_view>& aliases, LineLiterals& lines);
