// Differential test: the ssh that the real sshfs starts for a mount against
// `ssh ALIAS`, as OpenSSH's `ssh -G` resolves each from the same files.
//
// Each configuration runs the binary through the black-box harness with the
// real sshfs and, first in PATH, an ssh stand-in that records its arguments
// and exits, so sshfs fails and nothing connects. In the same namespace,
// `ssh -G` of the recorded arguments and `ssh -G ALIAS` must give the same
// value for every option, but for two kinds, where the sshfs side must show
// the value forced on it instead:
//   - what the tool forces through sshfs's ssh_command: RequestTTY no and
//     RemoteCommand none, which an SFTP session needs;
//   - what sshfs itself adds to every ssh it starts: -x (ForwardX11 no), -a
//     (ForwardAgent no), ClearAllForwardings yes (no Local, Remote or
//     DynamicForward) and -s (SessionType subsystem).
// Where a file names an identity file, the tool hands ssh the first one,
// which ssh may list again beside the same one from the files; where none
// does, ssh keeps its default keys. Either way the mount's ssh lists the
// keys that `ssh -G ALIAS` lists, and no other.
//
// sshfs opens /dev/fuse before it starts ssh, so this needs FUSE.
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "blackbox/harness.h"

namespace {

struct Configuration {
  const char* name;
  const char* alias;
  const char* user_file;           // ~/.ssh/config
  const char* system_file = "";    // /etc/ssh/ssh_config
  const char* included_file = "";  // ~/.ssh/included.conf
};

const Configuration kConfigurations[] = {
    // A jump to a name that means another machine beside the jump host.
    {"JumpToLocalhostPort", "tunnel",
     "Host office\n  HostName office.example.com\n  User me\n"
     "Host tunnel\n  HostName localhost\n  Port 33333\n  User me\n  IdentityFile ~/.ssh/id_tunnel\n"
     "  ProxyJump office\n"},
    {"ProxyCommandWithTokens", "web",
     "Host web\n  HostName web.internal\n  User u\n  IdentityFile ~/.ssh/id_web\n"
     "  ProxyCommand ssh -W %h:%p -l %r bastion.example.com\n"},
    // The host name has a section of its own that the alias does not match:
    // `ssh web` does not use its proxy.
    {"SectionOfTheHostNameOnly", "web",
     "Host web\n  HostName 10.0.0.7\n  User u\n  IdentityFile ~/.ssh/id_web\n"
     "Host 10.0.0.7\n  ProxyJump gw.example.com\n  User other\n"},
    {"ProxyJumpNoneAfterAWildcard", "db-2",
     "Host db-2\n  ProxyJump none\n  HostName 192.0.2.4\n"
     "Host db-*\n  ProxyJump gw1,gw2:2222\n  User dba\n  IdentityFile ~/.ssh/id_db\n"},
    {"KnownHosts", "gw",
     "Host gw\n  HostName gw.example.org\n  User admin\n  IdentityFile ~/.ssh/id_gw\n"
     "  UserKnownHostsFile ~/.ssh/known_hosts.d/gw ~/.ssh/known_hosts\n"
     "  GlobalKnownHostsFile /etc/ssh/known_hosts.gw\n  HostKeyAlias gateway\n"
     "  StrictHostKeyChecking yes\n  CheckHostIP no\n  UpdateHostKeys no\n  VerifyHostKeyDNS yes\n"},
    {"Forwardings", "dev",
     "Host dev\n  HostName dev.example.net\n  User u\n  IdentityFile ~/.ssh/id_dev\n"
     "  LocalForward 8080 localhost:80\n  RemoteForward 9000 localhost:9000\n  DynamicForward 1080\n"
     "  ForwardAgent yes\n  ForwardX11 yes\n  ForwardX11Trusted yes\n  ExitOnForwardFailure yes\n"
     "  GatewayPorts yes\n"},
    {"AgentKeepAliveAndMultiplexing", "build",
     "Host build\n  HostName build.example.com\n  User ci\n  IdentityFile ~/.ssh/keys/%r@%h\n"
     "  IdentitiesOnly yes\n  AddKeysToAgent yes\n  IdentityAgent ~/.ssh/agent.sock\n"
     "  ServerAliveInterval 30\n  ServerAliveCountMax 5\n  ControlMaster auto\n"
     "  ControlPath ~/.ssh/cm-%C\n  ControlPersist 10m\n  Compression yes\n"},
    {"RemoteCommandAndTty", "shell",
     "Host shell\n  HostName shell.example.com\n  User u\n  IdentityFile ~/.ssh/id_shell\n"
     "  RemoteCommand tmux new-session -A -s main\n  RequestTTY force\n  StdinNull yes\n"},
    // Tokens of HostName: %h is the alias in lower case, %% a percent sign.
    {"HostNameOfTheAlias", "node0", "Host node0 pve\n  HostName %h.lan\n  User root\n  IdentityFile ~/.ssh/id_lan\n"},
    {"HostNameOfAMixedCaseAlias", "WeB", "Host WeB\n  HostName %h.lan\n  User u\n  IdentityFile ~/.ssh/id_web\n"},
    {"HostNameWithAPercentSign", "link", "Host link\n  HostName fe80::1%%eth0\n  User u\n  IdentityFile ~/.ssh/id\n"},
    // sshfs splits its -o value at commas and unescapes backslashes.
    {"HostNameWithACommaAndABackslash", "web",
     "Host web\n  HostName h,x\\y\n  User u\n  IdentityFile ~/.ssh/id,web\\key\n"},
    {"UserWithAColon", "web", "Host web\n  HostName web1\n  User a:b\n  IdentityFile ~/.ssh/id\n"},
    // The user's keepalive holds: the tool forces none of its own.
    {"KeepaliveOfTheUser", "web",
     "Host web\n  HostName web1\n  User u\n  IdentityFile ~/.ssh/id\n  ServerAliveInterval 7\n"},
    {"KeepaliveCountInTheSystemFile", "web", "Host web\n  HostName web1\n  User u\n  IdentityFile ~/.ssh/id\n",
     "Host *\n  ServerAliveCountMax 9\n"},
    // No file gives IdentityFile: ssh keeps its own default keys.
    {"NoIdentityFile", "web", "Host web\n  HostName web1\n  User u\n  Port 2222\n"},
    {"IdentitiesOnlyWithoutIdentityFile", "web", "Host web\n  HostName web1\n  User u\n  IdentitiesOnly yes\n"},
    {"IdentityFileInTheSystemFileOnly", "web", "Host web\n  HostName web1\n  User u\n",
     "Host *\n  IdentityFile ~/.ssh/id_sys\n  IdentityFile ~/.ssh/id_second\n"},
    // Aliases that ssh takes as they are reach their own sections.
    {"AliasWithAPlus", "w+1",
     "Host w+1\n  HostName w1.example\n  User u\n  ProxyCommand nc -X 5 -x proxy:1080 %h %p\n"},
    {"NonAsciiAlias",
     "w\xc3\xa9"
     "b",
     "Host w\xc3\xa9"
     "b\n  HostName w.example\n  User u\n  UserKnownHostsFile ~/.ssh/known_w\n  BatchMode yes\n"},
    {"AliasWithAColon", "w:1", "Host w:1\n  HostName w1.example\n  User u\n  ProxyJump gw\n"},
    // Options that come from the system file, from an included file and from
    // wildcard sections after the alias's own.
    {"SystemFileIncludesAndWildcards", "app.example.org",
     "Include included.conf\nHost app.example.org\n  User deploy\n  IdentityFile ~/.ssh/id_app\n"
     "Host *.example.org\n  Port 2201\n  ProxyJump jump.example.org\n",
     "Host *\n  SendEnv LANG LC_*\n  HashKnownHosts yes\n  GSSAPIAuthentication yes\n  ServerAliveInterval 60\n",
     "Host app.*\n  HostName app-1.example.org\n  ConnectTimeout 5\n"},
};

// What a failing case is shown as.
void PrintTo(const Configuration& config, std::ostream* os) { *os << config.name; }

// The values of each option that `ssh -G` prints, in order.
using Options = std::map<std::string, std::vector<std::string>>;

Options parse_options(const std::string& text) {
  Options options;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t space = line.find(' ');
    if (space != std::string::npos) options[line.substr(0, space)].push_back(line.substr(space + 1));
  }
  return options;
}

// The part of the teardown's log after the line "== name" and before the
// next such line.
std::string section(const std::string& log, const std::string& name) {
  const std::string marker = "== " + name + "\n";
  const size_t start = log.find(marker);
  if (start == std::string::npos) return "";
  const size_t body = start + marker.size();
  const size_t end = log.find("\n== ", body - 1);
  return log.substr(body, end == std::string::npos ? std::string::npos : end + 1 - body);
}

std::string joined(const std::vector<std::string>& values) {
  std::string out;
  for (const std::string& v : values) out += (out.empty() ? "" : " | ") + v;
  return values.empty() ? "(none)" : out;
}

// The options forced on the sshfs side, and the values they must show there.
const std::map<std::string, std::vector<std::string>> kForced = {
    {"requesttty", {"false"}},      {"remotecommand", {}},    {"stdinnull", {"no"}},
    {"forwardx11", {"no"}},         {"forwardagent", {"no"}}, {"clearallforwardings", {"yes"}},
    {"localforward", {}},           {"remoteforward", {}},    {"dynamicforward", {}},
    {"sessiontype", {"subsystem"}},
};

// What the tool forces where no section for the alias sets a keepalive.
const std::map<std::string, std::vector<std::string>> kKeepalive = {
    {"serveraliveinterval", {"15"}},
    {"serveralivecountmax", {"3"}},
};

// Whether the configuration sets a keepalive of its own (these files name
// it in this spelling only).
bool sets_keepalive(const Configuration& config) {
  for (const char* file : {config.user_file, config.system_file, config.included_file})
    if (std::string(file).find("ServerAlive") != std::string::npos) return true;
  return false;
}

class SshfsSshDiff : public testing::TestWithParam<Configuration> {};

TEST_P(SshfsSshDiff, SshOfTheMountResolvesAsSshOfTheAlias) {
  const Configuration& config = GetParam();
  BLACKBOX_REQUIRE();
  if (!blackbox::fuse_unavailable_reason().empty()) GTEST_SKIP() << blackbox::fuse_unavailable_reason();
  for (const auto& [command, package] : {std::pair{"ssh", "openssh-client"}, std::pair{"sshfs", "sshfs"}}) {
    if (std::system((std::string("command -v ") + command + " >/dev/null 2>&1").c_str()) != 0)
      GTEST_SKIP() << command << " is missing (package " << package << ")";
  }
  ::umask(022);  // ssh refuses configuration files that others may write

  blackbox::Case c;
  c.name = config.name;
  c.argv = {"hostmount", config.alias};
  c.env = std::vector<std::string>{"HOME=@HOME@", "PATH=@BIN@:/usr/local/bin:/usr/bin:/bin"};
  c.home_files[".ssh/config"] = config.user_file;
  if (*config.included_file) c.home_files[".ssh/included.conf"] = config.included_file;
  if (*config.system_file) c.etc_ssh_files["ssh_config"] = config.system_file;
  c.setup =
      "cat >@BIN@/ssh <<'EOF'\n#!/bin/bash\nprintf '%s\\0' \"$@\" >@TMP@/ssh.argv\nexit 255\nEOF\n"
      "chmod +x @BIN@/ssh\n";
  c.teardown = std::string(
                   "if [ -e \"$T/ssh.argv\" ]; then\n"
                   "  echo '== argv'; tr '\\0' '\\n' <\"$T/ssh.argv\"\n"
                   "  echo '== via sshfs'; xargs -0 ssh -G <\"$T/ssh.argv\" 2>\"$T/via.err\"\n"
                   "  echo \"== via sshfs status $?\"; cat \"$T/via.err\"\n"
                   "fi\n"
                   "echo '== direct'; ssh -G '") +
               config.alias +
               "' </dev/null 2>\"$T/direct.err\"\n"
               "echo \"== direct status $?\"; cat \"$T/direct.err\"\n";
  BLACKBOX_RUN(r, c);

  const std::string context = "hostmount's output:\n" + r.out + r.err + "\nthe teardown's log:\n" + r.setup_log;
  ASSERT_NE(r.setup_log.find("== argv\n"), std::string::npos) << "sshfs started no ssh\n" << context;
  ASSERT_NE(r.setup_log.find("== via sshfs status 0\n"), std::string::npos) << context;
  ASSERT_NE(r.setup_log.find("== direct status 0\n"), std::string::npos) << context;

  Options via = parse_options(section(r.setup_log, "via sshfs"));
  Options direct = parse_options(section(r.setup_log, "direct"));
  ASSERT_FALSE(direct.empty()) << context;
  // The keys, each in the other's list: the mount's ssh may list the key
  // of its command line twice, beside the same one of the files.
  const std::vector<std::string> keys = direct["identityfile"], mount_keys = via["identityfile"];
  ASSERT_FALSE(keys.empty()) << context;
  for (const std::string& key : keys)
    EXPECT_NE(std::find(mount_keys.begin(), mount_keys.end(), key), mount_keys.end())
        << "ssh -G " << config.alias << " lists the key " << key << ", the mount's ssh does not\n"
        << context;
  for (const std::string& key : mount_keys)
    EXPECT_NE(std::find(keys.begin(), keys.end(), key), keys.end())
        << "the mount's ssh lists the key " << key << ", ssh -G " << config.alias << " does not\n"
        << context;
  via.erase("identityfile");
  direct.erase("identityfile");
  std::map<std::string, std::vector<std::string>> forced = kForced;
  if (!sets_keepalive(config)) forced.insert(kKeepalive.begin(), kKeepalive.end());
  for (const auto& [key, want] : forced) {
    const auto found = via.find(key);
    EXPECT_EQ(joined(found == via.end() ? std::vector<std::string>{} : found->second), joined(want))
        << "the forced option " << key << "\n"
        << context;
    via.erase(key);
    direct.erase(key);
  }
  std::string differences;
  for (const auto& [key, values] : direct) {
    const auto other = via.find(key);
    const std::vector<std::string> theirs = other == via.end() ? std::vector<std::string>{} : other->second;
    if (theirs != values)
      differences +=
          key + ": ssh -G " + config.alias + " gives " + joined(values) + ", the mount's ssh " + joined(theirs) + "\n";
  }
  for (const auto& [key, values] : via)
    if (!direct.count(key)) differences += key + ": only the mount's ssh has " + joined(values) + "\n";
  EXPECT_EQ(differences, "") << context;
}

INSTANTIATE_TEST_SUITE_P(Configurations, SshfsSshDiff, testing::ValuesIn(kConfigurations),
                         [](const testing::TestParamInfo<Configuration>& param) { return param.param.name; });

}  // namespace
