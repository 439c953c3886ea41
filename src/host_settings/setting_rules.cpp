#include "host_settings/setting_rules.h"

#include <cstdint>

namespace {

// At least one digit, nothing but digits, and no more than 2^64 - 1.
bool is_uint64(std::string_view value) {
  if (value.empty()) return false;
  uint64_t n = 0;
  for (char c : value) {
    if (c < '0' || c > '9') return false;
    const auto digit = static_cast<uint64_t>(c - '0');
    if (n > (UINT64_MAX - digit) / 10) return false;
    n = n * 10 + digit;
  }
  return true;
}

}  // namespace

bool setting_value_valid(Setting s, std::string_view value) {
  switch (kSettingTable[s].rule) {
    case ValueRule::any: return true;
    case ValueRule::unsigned_number: return is_uint64(value);
  }
  return false;
}
