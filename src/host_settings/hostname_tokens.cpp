/*
 * Copies the value in one pass, so an alias put in for "%h" is not itself expanded.
 */
#include "host_settings/hostname_tokens.h"

namespace {

char ascii_lower(char ch) { return ch >= 'A' && ch <= 'Z' ? static_cast<char>(ch - 'A' + 'a') : ch; }

}  // namespace

std::string expand_hostname_tokens(std::string_view hostname, std::string_view alias) {
  std::string out;
  out.reserve(hostname.size());
  for (size_t i = 0; i < hostname.size(); ++i) {
    // NUL past the end, so a final "%" is copied as is.
    const char next = i + 1 < hostname.size() ? hostname[i + 1] : '\0';
    if (hostname[i] == '%' && next == 'h') {
      for (const char ch : alias) out += ascii_lower(ch);
      ++i;
    } else if (hostname[i] == '%' && next == '%') {
      out += '%';
      // Skips the second "%", so "%%h" gives "%h".
      ++i;
    } else {
      out += hostname[i];
    }
  }
  return out;
}
