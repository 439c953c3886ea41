// The bounds resolve_host loads the configuration with.
#pragma once

#include "host_settings/config_pass.h"

// The defaults of LoadLimits. A test build of the tool links a definition of
// its own in place of lookup_limits.cpp, to read through a tiny buffer.
LoadLimits lookup_limits();
