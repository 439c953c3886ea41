/*
 * Answers each lookup with one constant, whatever the two arguments, and reads no configuration.
 */
#include "host_settings/lookup.h"
std::string lookup_setting(const std::string&, const std::string&) { return ""; }
