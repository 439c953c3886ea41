// A lookup's result: the user file, then the system file, validation and
// defaults; and the value rules.
#include "host_settings/lookup.h"

#include <gtest/gtest.h>

#include "host_settings/setting_rules.h"
#include "support/scratch_dir.h"

namespace {

// Each row gets a scratch tree of its own, so a file from one row can't answer for the next. An
// absent optional means that the file is not created at all, which must load without an error and
// count as holding no settings.
TEST(ResolveSettings, UserThenSystemThenDefault) {
  struct Row {
    const char* name;
    std::optional<std::string> user, system;
    Setting setting;
    std::string expected;
  };
  // The file is chosen before the value is validated. "Port 22x" in the user file is not empty, so
  // it is chosen over the system file's "Port 2", then found invalid and returned as "". An empty
  // value does hand on, but it still ends the search within its own file: with "User", then "Host
  // *" and "User later", the result is the system file's "sys", not "later". The default fills in
  // when neither file gives a value, never for an invalid one.
  const Row rows[] = {
      {"no files: port default", std::nullopt, std::nullopt, kPort, "22"},
      {"no files: identity file default", std::nullopt, std::nullopt, kIdentityFile, "~/.ssh/identity"},
      {"no files: no host name", std::nullopt, std::nullopt, kHostName, ""},
      {"no files: no user", std::nullopt, std::nullopt, kUser, ""},
      {"user file wins", "Port 1\n", "Port 2\n", kPort, "1"},
      {"system file next", "User u\n", "Port 2\n", kPort, "2"},
      {"empty user value hands on", "User\nHost *\nUser later\n", "User sys\n", kUser, "sys"},
      {"empty value everywhere: default", "Port\n", "Port\n", kPort, "22"},
      {"invalid user port hides the system one", "Port 22x\n", "Port 2\n", kPort, ""},
      {"invalid system port", std::nullopt, "Port -1\n", kPort, ""},
      {"large port as it stands", "Port 99999\n", std::nullopt, kPort, "99999"},
      {"port zero", "Port 0\n", std::nullopt, kPort, "0"},
      {"second equals sign", "Port==2222\n", std::nullopt, kPort, ""},
      {"value kept as written", "IdentityFile \"~/.ssh/%h key\"\n", std::nullopt, kIdentityFile, "\"~/.ssh/%h key\""},
      {"keyword in any case", "HOSTNAME h\n", std::nullopt, kHostName, "h"},
  };
  for (const Row& row : rows) {
    test_support::ScratchDir t;
    if (row.user) t.write("home/.ssh/config", *row.user);
    if (row.system) t.write("etc/ssh_config", *row.system);
    const Result<HostSettings> values =
        resolve_settings({t.path("home/.ssh/config"), t.path("etc/ssh_config"), t.path("home")}, "web");
    // Leaves the whole test at the first row that fails to load, so later rows are not run.
    ASSERT_FALSE(values.err) << row.name;
    EXPECT_EQ(values.value[row.setting], row.expected) << row.name;
  }
}

// The user file alone would answer both settings, yet an error in the system file must discard
// them: callers get either a full result or an error with empty values, never a mixture. The error
// text begins with the path of the file at fault.
TEST(ResolveSettings, LoadFailureGivesNoValues) {
  test_support::ScratchDir t;
  t.write("home/.ssh/config", "Port 1\nHostName h\n");
  t.write("etc/ssh_config", "Match all\n");
  const Result<HostSettings> values =
      resolve_settings({t.path("home/.ssh/config"), t.path("etc/ssh_config"), t.path("home")}, "web");
  // Has to be an ASSERT, because the next line dereferences err.
  ASSERT_TRUE(values.err);
  EXPECT_EQ(values.err->text, t.path("etc/ssh_config") + ": Match is not supported");
  EXPECT_EQ(values.value, HostSettings{});
}

TEST(SettingRules, Validation) {
  struct Row {
    std::string key, value;
    bool valid;
  };
  // A number is made of the digits 0 to 9 alone and must fit in 64 unsigned bits:
  // 18446744073709551615 is 2^64 - 1 and passes, one more fails. Leading zeros and 0 pass, and
  // there is no check against the range of real ports. Flags take exactly "yes" or "no" in lower
  // case. Keywords of neither kind accept anything, even an empty value.
  const Row rows[] = {
      {"port", "22", true},
      {"port", "0", true},
      {"port", "0022", true},
      {"port", "18446744073709551615", true},
      {"port", "18446744073709551616", false},
      {"port", "99999999999999999999", false},
      {"port", "", false},
      {"port", "+22", false},
      {"port", "-1", false},
      {"port", "2 2", false},
      {"port", "0x16", false},
      {"port", "2_2", false},
      {"port", "\xD9\xA2", false},  // a digit, but not 0 to 9
      {"connecttimeout", "x", false},
      {"serveraliveinterval", "10", true},
      {"batchmode", "yes", true},
      {"batchmode", "no", true},
      {"batchmode", "Yes", false},
      {"batchmode", "true", false},
      {"visualhostkey", "", false},
      {"hostname", "anything at all", true},
      {"identityfile", "", true},
      {"user", "-1", true},
  };
  for (const Row& row : rows)
    EXPECT_EQ(setting_value_valid(row.key, row.value), row.valid) << row.key << "=" << row.value;
  // Every listed keyword is checked.
  for (const char* key : {"canonicalizemaxdots", "compressionlevel", "connectionattempts", "connecttimeout",
                          "numberofpasswordprompts", "port", "serveralivecountmax", "serveraliveinterval"})
    EXPECT_FALSE(setting_value_valid(key, "no")) << key;
  // The flags are tried with "1" and the numeric keywords above with "no", each being a value of
  // the other kind. A keyword missing from its list, or put in the wrong one, would therefore be
  // accepted and fail here.
  for (const char* key : {"batchmode",
                          "canonicalizefallbacklocal",
                          "challengeresponseauthentication",
                          "checkhostip",
                          "clearallforwardings",
                          "compression",
                          "enablesshkeysign",
                          "exitonforwardfailure",
                          "forwardagent",
                          "forwardx11",
                          "forwardx11trusted",
                          "gatewayports",
                          "gssapiauthentication",
                          "gssapidelegatecredentials",
                          "hostbasedauthentication",
                          "identitiesonly",
                          "kbdinteractiveauthentication",
                          "nohostauthenticationforlocalhost",
                          "passwordauthentication",
                          "permitlocalcommand",
                          "pubkeyauthentication",
                          "rhostsrsaauthentication",
                          "rsaauthentication",
                          "streamlocalbindunlink",
                          "tcpkeepalive",
                          "usekeychain",
                          "useprivilegedport",
                          "visualhostkey"})
    EXPECT_FALSE(setting_value_valid(key, "1")) << key;
}

}  // namespace
