// Loading the user's and the system's configuration files with every file
// they include, once per run.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "common/error.h"
#include "host_settings/config_file.h"

// An Include line in a file at this level fails; the user and the system
// file are at level 0.
inline constexpr int kMaxIncludeLevel = 5;

// Bounds of one load, so that wide include fan-out cannot exhaust memory or
// time. Going beyond either fails the load.
struct LoadLimits {
  // Decoded text plus parsed structure of all files read.
  uint64_t max_bytes = uint64_t{256} << 20;
  uint32_t max_files = 65536;
};

struct ConfigPaths {
  std::string user_file;
  std::string system_file;
  std::string home;  // relative includes of non-system files go below <home>/.ssh
};

// A file that does not exist is absent and no failure. After a failure the
// files are not to be searched; a failing user file stops the load before
// the system file is read.
struct ConfigSet {
  std::optional<ConfigFile> user;
  std::optional<ConfigFile> system;
  MaybeError failure;
};

ConfigSet load_config(const ConfigPaths& paths, const LoadLimits& limits = {});

// A system file's path, cleaned, begins with "/etc/ssh" (a plain prefix).
bool is_system_file(std::string_view path);

// The pattern an Include piece names: unchanged when it begins with "/",
// else below /etc/ssh for a system file and below <home>/.ssh otherwise.
std::string include_pattern(std::string_view piece, std::string_view including_file, std::string_view home);

// Reads a whole regular file of at most max_size bytes. Sets `missing` (and
// gives no error) when the system reports ENOENT.
MaybeError read_config_bytes(const std::string& path, uint64_t max_size, std::string& bytes, bool& missing);
