// The search order of one file and of a lookup, validation and defaults.
#include "host_settings/config_search.h"

#include <gtest/gtest.h>

#include "host_settings/setting_rules.h"

namespace {

// Parses text held in memory, so the tests here need no files on disk. EXPECT_FALSE records a
// parse error but does not stop the test, so the caller still gets f as parse_config left it and
// later checks run on that.
ConfigFile parse(const std::string& text) {
  ConfigFile f;
  MaybeError err = parse_config("test", text, f);
  EXPECT_FALSE(err) << err->text;
  return f;
}

// A file whose first Include line includes the given texts, one file each.
ConfigFile with_included(const std::string& text, const std::vector<std::string>& included) {
  // The text must hold an Include line: at(0) throws std::out_of_range when there is no inclusion.
  // The included files are attached by hand in the order given, which is the order the search is
  // expected to take them in.
  ConfigFile f = parse(text);
  for (const std::string& t : included) f.inclusions.at(0).files.push_back(parse(t));
  return f;
}

// Turns the three outcomes into distinct strings: "none" when no setting is found, "=" for a
// setting with an empty value, "=w" for the value w. Without the equals sign, a value spelled
// "none" would look like no setting.
std::string find(const ConfigFile& f, const std::string& alias, const std::string& keyword) {
  // The folded keyword and the prepared alias are temporaries that die with this statement, so the
  // view may be read on the next line only because it does not point into them.
  std::optional<std::string_view> v = find_setting(f, fold_keyword(keyword), prepare_alias(alias));
  return v ? std::string("=").append(*v) : "none";
}

// Each row looks up one keyword in one file. In the second row the alias web skips the Host db
// section, takes w from Host web and never gets to s under Host *.
TEST(FindSetting, SectionOrder) {
  struct Row {
    const char* name;
    std::string text, alias, keyword, expected;
  };
  const Row rows[] = {
      {"implicit section comes first", "HostName a\nHost web\nHostName b\n", "web", "HostName", "=a"},
      {"first applying section wins", "Host db\nHostName d\nHost web\nHostName w\nHost *\nHostName s\n", "web",
       "hostname", "=w"},
      {"first setting in a section wins", "Host web\nPort 1\nPort 2\n", "web", "port", "=1"},
      {"negated pattern excludes", "Host * !db\nUser a\nHost *\nUser b\n", "db", "user", "=b"},
      {"negated pattern, other alias", "Host * !db\nUser a\n", "web", "user", "=a"},
      {"only negated patterns apply to none", "Host !db\nUser a\n", "web", "user", "none"},
      {"empty value ends the search", "Host web\nUser\nHost *\nUser b\n", "web", "user", "="},
      {"keyword in any case", "HOSTNAME x\n", "a", "HostName", "=x"},
      {"no setting", "Host web\nUser u\n", "db", "user", "none"},
      {"Host without patterns applies to none", "Host\nUser u\n", "", "user", "none"},
      {"case-sensitive alias", "Host Prod\nUser u\n", "prod", "user", "none"},
      {"question mark: zero or one", "Host web?\nUser u\n", "web", "user", "=u"},
      {"question mark: not two", "Host web?\nUser u\n", "web12", "user", "none"},
      {"a file ending in a Host line", "User u\nHost x", "x", "user", "=u"},
  };
  for (const Row& row : rows) EXPECT_EQ(find(parse(row.text), row.alias, row.keyword), row.expected) << row.name;
}

// Covers how attached files take part in the search, at the place of their Include line and under
// the section that holds it.
TEST(FindSetting, Inclusions) {
  // An included empty value does not end the search; a non-empty one does.
  ConfigFile f = with_included("Include x\nUser after\n", {"User\n", "Host other\nUser no\n", "User inc\n"});
  // The first file's User is empty and is passed over, the second applies only to other, and the
  // third gives inc before the line after the Include is reached.
  EXPECT_EQ(find(f, "web", "user"), "=inc");
  f = with_included("Include x\nUser after\n", {"User\n", "Port 1\n"});
  EXPECT_EQ(find(f, "web", "user"), "=after");
  // An included file's sections stay its own: after the Include, the
  // including file's section goes on.
  f = with_included("Host web\nInclude x\nUser w\n", {"Host db\nPort 9\n"});
  EXPECT_EQ(find(f, "web", "user"), "=w");
  // Port 9 needs both sections to apply: web fails the included Host db, and db, checked next,
  // fails the outer Host web.
  EXPECT_EQ(find(f, "web", "port"), "none");
  EXPECT_EQ(find(f, "db", "port"), "none") << "the including section does not apply to db";
  // An inclusion in a section that does not apply is not searched.
  f = with_included("Host db\nInclude x\n", {"User inc\n"});
  EXPECT_EQ(find(f, "web", "user"), "none");
}

// A nullopt leaves that side of the set as ConfigSet's default, which stands for no file. That
// differs from an empty string, which is parsed as a file without settings.
ConfigSet config(const std::optional<std::string>& user, const std::optional<std::string>& system) {
  ConfigSet set;
  if (user) set.user = parse(*user);
  if (system) set.system = parse(*system);
  return set;
}

TEST(ResolveSetting, UserThenSystemThenDefault) {
  struct Row {
    const char* name;
    std::optional<std::string> user, system;
    std::string keyword, expected;
  };
  // An empty value ends the search of its own file only: in the row expecting sys, "later" is
  // skipped although Host * applies, and the system file is asked next. Validation comes after the
  // choice, so 22x gives an empty result, neither the system's 2 nor the default 22.
  const Row rows[] = {
      {"no files: port default", std::nullopt, std::nullopt, "Port", "22"},
      {"no files: identity file default", std::nullopt, std::nullopt, "IdentityFile", "~/.ssh/identity"},
      {"no files: no host name", std::nullopt, std::nullopt, "HostName", ""},
      {"no files: no user", std::nullopt, std::nullopt, "User", ""},
      {"user file wins", "Port 1\n", "Port 2\n", "Port", "1"},
      {"system file next", "User u\n", "Port 2\n", "Port", "2"},
      {"empty user value hands on", "User\nHost *\nUser later\n", "User sys\n", "User", "sys"},
      {"empty value everywhere: default", "Port\n", "Port\n", "Port", "22"},
      {"invalid user port hides the system one", "Port 22x\n", "Port 2\n", "Port", ""},
      {"invalid system port", std::nullopt, "Port -1\n", "Port", ""},
      {"large port as it stands", "Port 99999\n", std::nullopt, "Port", "99999"},
      {"port zero", "Port 0\n", std::nullopt, "Port", "0"},
      {"second equals sign", "Port==2222\n", std::nullopt, "Port", ""},
      {"value kept as written", "IdentityFile \"~/.ssh/%h key\"\n", std::nullopt, "IdentityFile",
       "\"~/.ssh/%h key\""},
  };
  for (const Row& row : rows) EXPECT_EQ(resolve_setting(config(row.user, row.system), "web", row.keyword), row.expected) << row.name;
}

TEST(ResolveSetting, LoadFailureEmptiesEverything) {
  ConfigSet set = config("Port 1\nHostName h\n", std::nullopt);
  // With a failure set, even values that were parsed (Port 1, HostName h) and the built-in
  // IdentityFile default must come back empty.
  set.failure = Error{"broken"};
  for (const char* keyword : {"HostName", "User", "Port", "IdentityFile"}) EXPECT_EQ(resolve_setting(set, "web", keyword), "");
}

TEST(SettingRules, Validation) {
  struct Row {
    std::string key, value;
    bool valid;
  };
  // Numbers are limited by what fits in 64 unsigned bits, not by the range of real ports:
  // 18446744073709551615 passes and one more fails. Only the digits 0 to 9 count, with no sign,
  // space or prefix, while leading zeros are fine. Keys are written in lower case here, and a
  // keyword without a rule, such as hostname, accepts any value.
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
  for (const Row& row : rows) EXPECT_EQ(setting_value_valid(row.key, row.value), row.valid) << row.key << "=" << row.value;
  // Every listed keyword is checked.
  for (const char* key : {"canonicalizemaxdots", "compressionlevel", "connectionattempts", "connecttimeout",
                          "numberofpasswordprompts", "port", "serveralivecountmax", "serveraliveinterval"})
    EXPECT_FALSE(setting_value_valid(key, "no")) << key;
  // A keyword without a rule would accept "1", so a yes/no keyword dropped from the rules shows up
  // here as a failure.
  for (const char* key :
       {"batchmode", "canonicalizefallbacklocal", "challengeresponseauthentication", "checkhostip",
        "clearallforwardings", "compression", "enablesshkeysign", "exitonforwardfailure", "forwardagent", "forwardx11",
        "forwardx11trusted", "gatewayports", "gssapiauthentication", "gssapidelegatecredentials",
        "hostbasedauthentication", "identitiesonly", "kbdinteractiveauthentication",
        "nohostauthenticationforlocalhost", "passwordauthentication", "permitlocalcommand", "pubkeyauthentication",
        "rhostsrsaauthentication", "rsaauthentication", "streamlocalbindunlink", "tcpkeepalive", "usekeychain",
        "useprivilegedport", "visualhostkey"})
    EXPECT_FALSE(setting_value_valid(key, "1")) << key;
}

}  // namespace
