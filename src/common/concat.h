// Joining strings in one allocation of the exact size, for values that may
// be as large as the configuration: a chain of + would grow the result step
// by step and hold the old buffer beside the new one at each step.
#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

inline std::string concat(std::initializer_list<std::string_view> parts) {
  size_t size = 0;
  for (std::string_view part : parts) size += part.size();
  std::string out;
  out.reserve(size);
  for (std::string_view part : parts) out += part;
  return out;
}
