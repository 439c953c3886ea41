// Black-box cases: commands.
#include <gtest/gtest.h>

#include "blackbox/harness.h"
