#include "host_settings/setting_rules.h"

#include <charconv>
#include <cstdint>

bool setting_value_valid(Setting s, std::string_view value) {
  switch (kSettingTable[s].rule) {
    case ValueRule::any: return true;
    case ValueRule::unsigned_number: {
      // from_chars takes no sign, blank or base prefix for an unsigned type,
      // and fails on overflow; the whole value must be read.
      uint64_t n = 0;
      const char* end = value.data() + value.size();
      const auto [at, err] = std::from_chars(value.data(), end, n);
      return err == std::errc() && at == end;
    }
  }
  return false;
}
