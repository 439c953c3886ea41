// The configuration text the micro-benchmarks read: the same sections as
// bench/benchlib/configs.py writes, so that their figures and bench/run's
// can be compared.
#pragma once

#include <cstdio>
#include <string>

inline std::string sample_section(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "h%06d", i);
  std::string s = "Host " + std::string(name);
  if (i % 10 == 0) s += " " + std::string(name) + ".*";
  s += "\n    HostName " + std::string(name) + ".example.net\n";
  s += "    User deploy" + std::to_string(i % 1000) + "\n";
  s += "    Port " + std::to_string(2200 + i % 100) + "\n";
  s += "    IdentityFile ~/.ssh/id_" + std::string(name) + "\n";
  s += "    ForwardAgent no\n\n";
  return s;
}

// n sections; the alias sample_alias(n) matches only the last.
inline std::string sample_config(int n) {
  std::string text;
  for (int i = 1; i <= n; i++) text += sample_section(i);
  return text;
}

inline std::string sample_alias(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "h%06d", i);
  return name;
}
