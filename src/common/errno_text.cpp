#include "common/errno_text.h"

#include <string.h>

#include <array>
#include <string_view>

std::string errno_description(int err) {
  // strerrordesc_np, unlike strerror, never consults the locale.
  const char* text = err > 0 ? strerrordesc_np(err) : nullptr;
  if (text == nullptr || *text == '\0') return "errno " + std::to_string(err);
  std::string description = text;
  // Lower-case the first letter, but leave an abbreviation ("RFS ...") alone.
  bool abbreviation = description.size() > 1 && description[1] >= 'A' && description[1] <= 'Z';
  if (!abbreviation && description[0] >= 'A' && description[0] <= 'Z') description[0] = static_cast<char>(description[0] - 'A' + 'a');
  return description;
}

std::string signal_description(int sig) {
  static constexpr std::array<std::string_view, 32> names = {
      "",
      "hangup",
      "interrupt",
      "quit",
      "illegal instruction",
      "trace/breakpoint trap",
      "aborted",
      "bus error",
      "floating point exception",
      "killed",
      "user defined signal 1",
      "segmentation fault",
      "user defined signal 2",
      "broken pipe",
      "alarm clock",
      "terminated",
      "stack fault",
      "child exited",
      "continued",
      "stopped (signal)",
      "stopped",
      "stopped (tty input)",
      "stopped (tty output)",
      "urgent I/O condition",
      "CPU time limit exceeded",
      "file size limit exceeded",
      "virtual timer expired",
      "profiling timer expired",
      "window changed",
      "I/O possible",
      "power failure",
      "bad system call",
  };
  if (sig > 0 && sig < static_cast<int>(names.size())) return std::string(names[static_cast<size_t>(sig)]);
  return "signal " + std::to_string(sig);
}
