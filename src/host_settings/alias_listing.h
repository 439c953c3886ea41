// Resolving many aliases at once: the files are read once into the Host
// sections that can give one of the four settings, and each alias then takes
// the first value of each setting from the sections that apply to it, as a
// pass for that alias alone (config_pass.h) would find it.
//
// A Host line's literal patterns find their aliases through a table, and
// its wildcard patterns only the aliases that begin (or end) with the
// pattern's literal text, through another; negations are tested against
// those found. So the work grows with the aliases and the sections that
// apply to them, not with their product.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/config_tree.h"

// Where an alias's settings come from: the entry of the user file and of
// the system file that gives a value that is not empty, or -1. The system
// file is searched only for the settings the user file gives none for.
struct AliasOrigins {
  std::array<int32_t, kSettings> user, system;
};

// The literal patterns of the tree's Host lines that `keep` takes, each
// once, in order: the pieces split at spaces without "*", "?" or a leading
// "!", given each with its origins, without keeping every alias's origins
// at once. Views into the tree.
using AliasKeep = bool (*)(const ConfigTree& tree, std::string_view alias, const AliasOrigins& origins);
std::vector<std::string_view> kept_literal_aliases(const ConfigTree& tree, AliasKeep keep);
