#include "mounting/run_plan.h"

#include <algorithm>
#include <array>

#include "cli/quote.h"
#include "common/concat.h"
#include "mounting/commands.h"

namespace {

// A "." or ".." component of the host name, between its "/"s: the mount
// directory ~/Servers/<hostname> would then be ~/Servers itself, another
// host's directory or one outside ~/Servers. Other "/"s only nest it.
std::string_view dot_component(std::string_view hostname) {
  for (size_t pos = 0; pos <= hostname.size();) {
    size_t end = hostname.find('/', pos);
    if (end == std::string_view::npos) end = hostname.size();
    const std::string_view part = hostname.substr(pos, end - pos);
    if (part == "." || part == "..") return part;
    pos = end + 1;
  }
  return {};
}

bool holds_nul(std::string_view s) { return s.find('\0') != std::string_view::npos; }

// The bytes of a plain name: letters, digits, ".", "_" and "-". A table,
// since a listing asks for every HostName and User.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int ch = 0; ch < 256; ++ch)
    plain[static_cast<size_t>(ch)] = (ch >= 'a' && ch <= 'z') || (ch >= 'A' && ch <= 'Z') || (ch >= '0' && ch <= '9') ||
                                     ch == '.' || ch == '_' || ch == '-';
  return plain;
}();

}  // namespace

bool value_may_refuse(std::string_view value) {
  if (value.empty()) return false;
  if (value.front() == '-' || value == "." || value == "..") return true;
  return !std::all_of(value.begin(), value.end(), [](char ch) { return kPlain[static_cast<unsigned char>(ch)]; });
}

RunPlan plan_run(std::string_view alias, const ResolvedHost& host) {
  const HostSettings& s = host.settings;
  if (!has_required_settings(s)) return {RunStep::stop, "Hostname not found in ~/.ssh_config", {}};
  if (const std::string_view dots = dot_component(s[kHostName]); !dots.empty())
    return {RunStep::refuse,
            concat({"HostName ", quote(s[kHostName]), " cannot be mounted: its ", quote(dots),
                    " component would put the mount on a directory that is not its own under ~/Servers"}),
            {}};
  const SshfsTarget target = sshfs_target(alias, host);
  if (std::string why = user_refusal(target); !why.empty())
    return {RunStep::refuse, concat({"User ", quote(s[kUser]), " cannot be handed to sshfs: ", why}), {}};
  if (std::string why = host_refusal(target); !why.empty())
    return {RunStep::refuse,
            concat({"HostName ", quote(s[kHostName]), " cannot stand in for the alias ", quote(alias),
                    ", which ssh does not take as it is: ", why}),
            {}};
  RunPlan plan;
  if (holds_nul(s[kHostName])) {
    plan.nul_in = kSettingTable[kHostName].display;
  } else if (holds_nul(s[kUser])) {
    plan.nul_in = kSettingTable[kUser].display;
  } else if (host.ifile_given && holds_nul(s[kIdentityFile])) {
    plan.nul_in = kSettingTable[kIdentityFile].display;
  }
  return plan;
}
