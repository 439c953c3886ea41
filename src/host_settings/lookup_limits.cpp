#include "host_settings/lookup_limits.h"

LoadLimits lookup_limits() { return {}; }
