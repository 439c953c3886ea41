#include "common/errno_text.h"

#include <string.h>

namespace {

// glibc's English text with its first letter lower-cased, unless that letter
// begins an abbreviation ("RFS specific error", "CPU time limit exceeded",
// "I/O possible"): there the next character is no lower-case letter.
// fallback is for a number without a text.
std::string lower_cased(const char* text, const std::string& fallback) {
  if (text == nullptr || *text == '\0') return fallback;
  std::string description = text;
  const bool abbreviation = description.size() > 1 && !(description[1] >= 'a' && description[1] <= 'z');
  if (!abbreviation && description[0] >= 'A' && description[0] <= 'Z')
    description[0] = static_cast<char>(description[0] - 'A' + 'a');
  return description;
}

}  // namespace

// strerrordesc_np and sigdescr_np, unlike strerror and strsignal, never
// consult the locale.
std::string errno_description(int err) {
  return lower_cased(err > 0 ? strerrordesc_np(err) : nullptr, "errno " + std::to_string(err));
}

std::string signal_description(int sig) {
  return lower_cased(sig > 0 ? sigdescr_np(sig) : nullptr, "signal " + std::to_string(sig));
}
