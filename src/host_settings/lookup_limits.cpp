/*
 * Supplies the limits that resolve_host hands to resolve_settings.
 */
#include "host_settings/lookup.h"

// The same `{}` as resolve_settings' default argument.
LoadLimits lookup_limits() { return {}; }
