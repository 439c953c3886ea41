// Black-box cases: mount_state.
#include <gtest/gtest.h>

#include "blackbox/harness.h"
