// Resolving many aliases at once: the files are read once into a tree
// (config_tree.h), and each alias then takes the first value of each
// setting from the sections that apply to it, as a pass for that alias
// alone (config_pass.h) would find it.
//
// An alias finds the sections whose literal patterns name it through its
// class, and those whose wildcard patterns may match it by the text before
// (or after) the wildcard, through a table; negations and wildcards are
// tested against those found. So the work grows with the aliases and the
// sections that apply to them, not with their product.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host_settings/config_tree.h"

// Where an alias's settings come from: the entry that gives each a value
// that is not empty, or -1; bit (1 << s) of `system` is set where that
// entry is the system file's. The system file is searched only for the
// settings the user file gives none for.
struct AliasOrigins {
  std::array<int32_t, kSettings> entry;
  unsigned system = 0;
};

// The names of the tree that `keep` takes, given each with its origins, in
// order, each followed by a line feed: the text of the tree's names, taken
// out of it (whose names are then gone) and cut down to those, so that the
// listing neither copies them nor holds a view of each.
using AliasKeep = bool (*)(const ConfigTree& tree, std::string_view alias, const AliasOrigins& origins);
std::string kept_literal_aliases(ConfigTree& tree, AliasKeep keep);
