// The check of a setting's value, as its row in kSettingTable (settings.h)
// gives it.
#pragma once

#include <string_view>

#include "host_settings/settings.h"

// Whether a value found for the setting may be used: an unsigned number is
// decimal digits that fit in 64 bits; any value passes a setting of any.
bool setting_value_valid(Setting s, std::string_view value);
