// Black-box cases: host_settings.
#include <gtest/gtest.h>

#include "blackbox/harness.h"
