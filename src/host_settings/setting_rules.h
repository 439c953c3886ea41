// A setting's built-in default and the check of its value, as its row in
// kSettingTable (settings.h) gives them.
#pragma once

#include <string_view>

#include "host_settings/settings.h"

// The built-in default of a setting; "" for none.
inline std::string_view setting_default(Setting s) { return kSettingTable[s].fallback; }

// Whether a value found for the setting may be used: an unsigned number is
// decimal digits that fit in 64 bits; any value passes a setting of any.
bool setting_value_valid(Setting s, std::string_view value);
