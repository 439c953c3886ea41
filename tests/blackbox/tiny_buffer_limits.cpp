// hostmount-tiny-buffer reads the configuration through a buffer of 7
// bytes, so that lines, CR LF pairs and multi-byte characters cross its
// edges.
#include "host_settings/lookup.h"

LoadLimits lookup_limits() { return {.buffer_size = 7}; }
