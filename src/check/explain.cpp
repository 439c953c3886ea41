#include "check/explain.h"

#include <algorithm>

#include "check/aliases.h"
#include "host_settings/lookup.h"
#include "host_settings/setting_rules.h"

namespace {

constexpr std::string_view kStop = "stops with \"Hostname not found in ~/.ssh_config\" (status 3)";

std::string padded(std::string_view keyword) {
  std::string s(keyword);
  s.resize(14, ' ');
  return s;
}

std::string setting_line(const CheckedSetting& s, Setting setting) {
  std::string line = padded(s.keyword);
  if (!s.value.empty()) {
    line += s.value;
    line += s.file.empty() ? " (the built-in default)" : " (found through " + s.file + ")";
  } else if (!s.found.empty()) {
    line += "no usable value: \"" + s.found + "\" in " + s.file + " is not valid";
    if (setting == kPort) line += " (a port is decimal digits)";
  } else {
    line += "no value";
  }
  return line;
}

// "A", "A and B", "A, B and C".
std::string listed(const std::vector<std::string>& names) {
  std::string out;
  for (size_t i = 0; i < names.size(); ++i) {
    if (i > 0) out += i + 1 == names.size() ? " and " : ", ";
    out += names[i];
  }
  return out;
}

}  // namespace

AliasCheck check_alias(const ConfigPaths& paths, std::string_view alias) {
  AliasCheck check;
  Result<FoundSettings> found = find_settings(paths, alias, {}, {.failure = &check.failure});
  if (found.err) {
    check.load_error = std::move(found.err);
    return check;
  }
  const HostSettings values = settled_values(found.value);
  for (size_t i = 0; i < kSettings; ++i) {
    CheckedSetting s{std::string(kSettingTable[i].display), values[i], "", ""};
    if (!found.value.user[i].empty()) {
      s.file = paths.user_file;
      s.found = found.value.user[i];
    } else if (!found.value.system[i].empty()) {
      s.file = paths.system_file;
      s.found = found.value.system[i];
    }
    check.settings.push_back(std::move(s));
  }
  if (!check_passes(check)) {
    std::vector<std::string> host_lines;
    if (!find_settings(paths, alias, {}, {.host_lines = &host_lines}).err) {
      const std::vector<std::string> names = literal_patterns(host_lines);
      check.named = std::find(names.begin(), names.end(), alias) != names.end();
    }
  }
  return check;
}

bool check_passes(const AliasCheck& check) {
  if (check.load_error) return false;
  HostSettings values;
  for (size_t i = 0; i < kSettings; ++i) values[i] = check.settings[i].value;
  return has_required_settings(values);
}

std::vector<std::string> explain(const AliasCheck& check, std::string_view alias) {
  const std::string tool = "hostmount " + std::string(alias);
  std::vector<std::string> lines;
  if (check.load_error) {
    lines.push_back("The configuration does not load: " + check.load_error->text);
    if (check.failure.line > 0)
      lines.push_back("  at line " + std::to_string(check.failure.line) + " of " + check.failure.file);
    lines.push_back(tool + " " + std::string(kStop) + ", as it does for every alias while the configuration");
    lines.push_back("does not load.");
    return lines;
  }
  std::vector<std::string> missing;
  for (size_t i = 0; i < check.settings.size(); ++i) {
    const CheckedSetting& s = check.settings[i];
    lines.push_back(setting_line(s, static_cast<Setting>(i)));
    if (s.value.empty() && i != kPort) missing.push_back(s.keyword);
  }
  const CheckedSetting& host = check.settings[kHostName];
  const CheckedSetting& user = check.settings[kUser];
  if (missing.empty()) {
    lines.push_back(tool + " prints its report and mounts " + user.value + "@" + host.value + ":/.");
  } else {
    lines.push_back(tool + " " + std::string(kStop) + ": " + listed(missing) +
                    (missing.size() == 1 ? " has" : " have") + " no value for " + std::string(alias) + ".");
    if (host.value.empty())
      lines.push_back("Give HostName in a Host section for the alias: hostmount does not take the alias itself.");
    if (user.value.empty())
      lines.push_back("Give User in a Host section for the alias: hostmount does not take your login name.");
    if (check.named) {
      lines.push_back("A Host line names " + std::string(alias) + ". If its section gives them, that section is in a");
      lines.push_back("file included in the section of another host: such a file is searched only for that host.");
    } else {
      lines.push_back("No Host line names " + std::string(alias) +
                      " as written (patterns are compared case-sensitively).");
    }
  }
  if (check.settings[kPort].value.empty())
    lines.push_back("With no usable Port, the report shows none and sshfs gets an empty -p.");
  const CheckedSetting& ifile = check.settings[kIdentityFile];
  if (ifile.file.empty() && ifile.value == setting_default(kIdentityFile)) {
    lines.push_back("IdentityFile is only the built-in default " + ifile.value + ": sshfs hands ssh that one");
    lines.push_back("file, and ssh tries it instead of its default keys (~/.ssh/id_ed25519, ~/.ssh/id_rsa,");
    lines.push_back("...), so without an agent that holds the key the login fails. Name the key with");
    lines.push_back("IdentityFile in the alias's section.");
  }
  return lines;
}
