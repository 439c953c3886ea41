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

// Whether a file gives the keyword a value that the lookup takes: one that
// is not empty and valid, so that no default stands in for it.
bool reference_given(const ReferenceLoad& load, std::string_view alias, std::string_view keyword);

// HostName as ssh expands it for the alias: "%h" is the alias in ASCII
// lower case, "%%" one "%", read from left to right; any other "%" stays.
std::string reference_hostname(std::string_view hostname, std::string_view alias);

// What a run does with the values it looked up, and what it hands sshfs,
// from the rules: it stops without a host name, user or identity file;
// it refuses a host name with a "." or ".." component, a user that begins
// with "-" or holds "]", and a host name that would reach ssh as another
// name where it stands in for the alias.
enum class ReferenceStep { stop, refuse, go_on };
ReferenceStep reference_step(std::string_view alias, std::string_view hostname, std::string_view user,
                             std::string_view ifile);
// The setting whose value holds a NUL byte, in the order HostName, User,
// IdentityFile (only where a file gives it); "" for none.
std::string reference_nul_in(std::string_view hostname, std::string_view user, std::string_view ifile,
                             bool ifile_given);
// sshfs's USER@HOST:/ and -o value.
std::string reference_remote(std::string_view alias, std::string_view hostname, std::string_view user);
std::string reference_options(std::string_view hostname, std::string_view ifile, bool ifile_given);
