// The settings the tool asks for, in one table: the reader finds each by
// its keyword, hostmount-check shows its display name, and a value is
// checked by its rule before it is used. A Setting without its row, or a
// row out of place, fails the build; a row is all a new setting needs for
// the reader to find it.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

enum Setting : size_t { kHostName, kUser, kPort, kIdentityFile, kServerAliveInterval, kServerAliveCountMax, kSettings };
using HostSettings = std::array<std::string, kSettings>;

// What a value must be to be used: anything, or decimal digits that fit in
// 64 bits.
enum class ValueRule : uint8_t { any, unsigned_number };

struct SettingInfo {
  Setting setting;            // its row's index
  std::string_view keyword;   // lower case, as a folded keyword is compared
  std::string_view display;   // as hostmount-check shows it
  ValueRule rule;             // for a value found
  bool reported;              // shown in the report and by hostmount-check
  bool required;              // a run stops without a value
  std::string_view fallback;  // the built-in default taken without one; "" for none
};

// clang-format off
inline constexpr SettingInfo kSettingTable[] = {
    {kHostName,            "hostname",            "HostName",            ValueRule::any,             true,  true,  ""},
    {kUser,                "user",                "User",                ValueRule::any,             true,  true,  ""},
    {kPort,                "port",                "Port",                ValueRule::unsigned_number, true,  false, "22"},
    {kIdentityFile,        "identityfile",        "IdentityFile",        ValueRule::any,             true,  true,  "~/.ssh/identity"},
    // Looked up only to tell whether the user sets the keepalive: then sshfs
    // is handed none of its own. Any value counts: ssh reads times such as
    // "1m" and "none" here, and a value it cannot read fails ssh either way.
    {kServerAliveInterval, "serveraliveinterval", "ServerAliveInterval", ValueRule::any,             false, false, ""},
    {kServerAliveCountMax, "serveralivecountmax", "ServerAliveCountMax", ValueRule::any,             false, false, ""},
};
// clang-format on

static_assert(std::size(kSettingTable) == kSettings, "every setting has its row in kSettingTable");

// The rows reported come first: the report's and hostmount-check's settings
// are kSettingTable[0, kReportedSettings).
inline constexpr size_t kReportedSettings = [] {
  size_t n = 0;
  while (n < kSettings && kSettingTable[n].reported) ++n;
  return n;
}();
static_assert(
    [] {
      for (size_t s = 0; s < kSettings; ++s)
        if (kSettingTable[s].setting != s || kSettingTable[s].reported != (s < kReportedSettings)) return false;
      return true;
    }(),
    "kSettingTable's rows are in the order of Setting, the rows reported first");
