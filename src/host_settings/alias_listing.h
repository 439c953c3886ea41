// Resolving many aliases at once: the files are read once into the Host
// sections that can give one of the four settings, and each alias then takes
// the first value of each setting from the sections that apply to it, as a
// pass for that alias alone (config_pass.h) would find it.
//
// A Host line's literal patterns find their aliases through a table, its
// wildcard and negated patterns are tested against the aliases, so the work
// grows with the aliases and the sections that apply to them, not with
// their product.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "common/error.h"
#include "host_settings/config_pass.h"

// What one reading of the files keeps: every Host line, and every setting
// of the four with the section and the file it stands in.
struct ConfigTree {
  struct File {
    std::string path;
    int32_t parent = -1;           // the including file; -1 for the user and the system file
    int32_t include_section = -1;  // the section whose Include line named it
    uint32_t entries_end = 0;      // entries of the file and of those it includes end here
    bool system = false;           // read below the system file
  };
  struct Section {
    uint32_t file = 0;
    int32_t host_line = -1;  // in host_lines; -1 for the one before a file's first Host line
  };
  // Entries of one section that no included file interrupts.
  struct Segment {
    uint32_t section = 0;
    uint32_t first = 0, end = 0;  // in entries
  };
  struct Entry {
    Setting setting = kHostName;
    uint32_t file = 0;
    uint64_t line = 0;  // counted only where read_config_tree was asked to; else 0
    std::string value;  // as the pass takes it: without its comment and trailing white space
  };

  std::vector<std::string> host_lines;  // every Host line's value, as PassNotes::host_lines has them
  std::vector<File> files;
  std::vector<Section> sections;
  std::vector<Segment> segments;
  std::vector<Entry> entries;
};

// Reads the user file, then the system file, with their includes, failing
// as find_settings fails. Line numbers are counted for the entries of the
// sections whose patterns take in `lines_for` (and those before a file's
// first Host line), when it is not empty: counting rereads the file.
Result<ConfigTree> read_config_tree(const ConfigPaths& paths, const LoadLimits& limits = {},
                                    LoadFailure* failure = nullptr, std::string_view lines_for = {});

// Where an alias's settings come from: the entry of the user file and of
// the system file that gives a value that is not empty, or -1. The system
// file is searched only for the settings the user file gives none for.
struct AliasOrigins {
  std::array<int32_t, kSettings> user, system;
};

// The origins of each alias, in the order given.
std::vector<AliasOrigins> resolve_aliases(const ConfigTree& tree, const std::vector<std::string>& aliases);

// What find_settings gives for the alias whose origins these are. The
// values are copied; moved out of the tree with the second.
FoundSettings found_settings(const ConfigTree& tree, const AliasOrigins& origins);
FoundSettings take_found_settings(ConfigTree& tree, const AliasOrigins& origins);
