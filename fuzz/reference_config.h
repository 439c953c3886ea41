// A plain reader of SSH client configuration written from the rules, for
// the configuration fuzz target to compare the streaming reader with: each
// file read whole, decoded, split into lines and parsed into sections and
// entries, its inclusions loaded recursively, and the sections searched
// afterwards. Nothing in it is fast.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct ReferenceFile;

struct ReferenceEntry {
  std::string key;    // folded; empty for an inclusion
  std::string value;  // decoded, without trailing white space
  bool inclusion = false;
  std::vector<ReferenceFile> files;
};

struct ReferenceSection {
  std::string patterns;  // the Host value as the matcher takes it
  std::vector<ReferenceEntry> entries;
};

struct ReferenceFile {
  std::vector<ReferenceSection> sections;  // the first applies to every alias
};

struct ReferenceLoad {
  bool failed = false;
  std::optional<ReferenceFile> user, system;
};

// Loads as the program does; `max_files` bounds the files opened.
ReferenceLoad reference_load(const std::string& user_file, const std::string& system_file, const std::string& home,
                             uint32_t max_files);

// What one lookup gives for the keyword: the user file's value if it gives
// one, else the system file's, validated, else the default; "" after a
// failed load.
std::string reference_lookup(const ReferenceLoad& load, std::string_view alias, std::string_view keyword);
