/*
 * Answers two independent questions about a key from constant tables, keeping no state between
 * calls. Validation searches the two tables in turn: the first selects the digit check, the second
 * the yes/no check, and a key in neither passes. Keys match byte for byte, so they must arrive
 * already folded.
 */
#include "host_settings/setting_rules.h"

#include <algorithm>
#include <array>
#include <cstdint>

namespace {

// Sorted, for binary search.
constexpr std::array<std::string_view, 8> kUnsignedKeys = {
    "canonicalizemaxdots", "compressionlevel",        "connectionattempts",
    "connecttimeout",      "numberofpasswordprompts", "port",
    "serveralivecountmax", "serveraliveinterval",
};

// Must stay in byte order: with an entry out of place the binary search can miss keys, whose
// values would then pass unchecked.
constexpr std::array<std::string_view, 28> kYesNoKeys = {
    "batchmode",
    "canonicalizefallbacklocal",
    "challengeresponseauthentication",
    "checkhostip",
    "clearallforwardings",
    "compression",
    "enablesshkeysign",
    "exitonforwardfailure",
    "forwardagent",
    "forwardx11",
    "forwardx11trusted",
    "gatewayports",
    "gssapiauthentication",
    "gssapidelegatecredentials",
    "hostbasedauthentication",
    "identitiesonly",
    "kbdinteractiveauthentication",
    "nohostauthenticationforlocalhost",
    "passwordauthentication",
    "permitlocalcommand",
    "pubkeyauthentication",
    "rhostsrsaauthentication",
    "rsaauthentication",
    "streamlocalbindunlink",
    "tcpkeepalive",
    "usekeychain",
    "useprivilegedport",
    "visualhostkey",
};

template <size_t N>
bool contains(const std::array<std::string_view, N>& sorted, std::string_view key) {
  return std::binary_search(sorted.begin(), sorted.end(), key);
}

// At least one digit, nothing but digits, and no more than 2^64 - 1.
bool is_uint64(std::string_view value) {
  if (value.empty()) return false;
  uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    // Tests before multiplying that n * 10 + digit fits. With n = 1844674407370955161, digit 5
    // gives a limit equal to n and passes; digit 6 gives a limit one lower and is refused.
    if (n > (UINT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
  }
  return true;
}

}  // namespace

std::optional<std::string_view> setting_default(std::string_view key) {
  // Only the keywords the program asks for; it never looks up the others.
  if (key == "port") return "22";
  // The tilde is handed on as written; nothing here expands it.
  if (key == "identityfile") return "~/.ssh/identity";
  return std::nullopt;
}

bool setting_value_valid(std::string_view key, std::string_view value) {
  if (contains(kUnsignedKeys, key)) return is_uint64(value);
  if (contains(kYesNoKeys, key)) return value == "yes" || value == "no";
  return true;
}
