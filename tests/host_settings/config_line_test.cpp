// The line scanner: keywords, separators, values, comments and line ends.
#include "host_settings/config_line.h"

#include <gtest/gtest.h>

#include "common/utf8.h"

namespace {

// The entries of a whole text as "key=value", space-separated; a Host
// line's patterns in brackets as they reach the matcher, so that trailing
// white space shows.
std::string scanned(std::string_view text) {
  std::string out;
  Keyword key;
  for (size_t pos = 0; pos < text.size();) {
    const ConfigLine line = scan_config_line(text, pos, true, key);
    EXPECT_TRUE(line.complete);
    EXPECT_GT(line.next, pos);
    pos = line.next;
    if (!line.entry) continue;
    if (!out.empty()) out += ' ';
    if (key.folded() == "host")
      out.append("[").append(raw_value(text, line)).append("]");
    else
      out.append(key.folded()).append("=").append(sanitize_utf8(config_value(text, line)));
  }
  return out;
}

struct Row {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(ConfigLine, Lines) {
  const Row rows[] = {
      {"empty file", "", ""},
      {"blank and comment lines", "\n  \t\n# c\n   # indented\n\r\n \r\n", ""},
      {"keyword and value", "Port 22\n", "port=22"},
      {"equals sign without spaces", "Port=2222", "port=2222"},
      {"spaces around equals", "Port \t = \t2222\n", "port=2222"},
      {"tab only", "Port\t2222\n", "port=2222"},
      {"second equals stays in the value", "Port==2222\n", "port==2222"},
      {"leading white space skipped", " \t HostName x\n", "hostname=x"},
      {"no value", "User\n", "user="},
      {"only an equals sign", "User=\n", "user="},
      {"equals sign before CR LF", "User =\r\n", "user="},
      {"empty keyword", "=value\n", "=value"},
      {"hash inside a keyword", "Po#rt 22\n", "po#rt=22"},
      {"end-of-line comment", "HostName server1 # the first\n", "hostname=server1"},
      {"comment right after the keyword", "HostName #x\n", "hostname="},
      {"quotes stay", "User \"a b\"\n", "user=\"a b\""},
      {"inner white space stays", "User a \t b\n", "user=a \t b"},
      {"CR LF line ends", "Port 22\r\nUser u\r\n", "port=22 user=u"},
      {"last line without LF", "Port 22\nUser u", "port=22 user=u"},
      {"CR ends a keyword", "Port\r22\n", "port=\r22"},
      {"lone CR at the very end is trimmed", "Port 22\r", "port=22"},
      {"two CRs: one belongs to the line end", "User u\r\r\n", "user=u"},
      {"Unicode white space trimmed", "User u\xC2\xA0\xE3\x80\x80\xE2\x80\xA8\x0B\x0C\n", "user=u"},
      {"non-space U+200B stays", "User u\xE2\x80\x8B\n", "user=u\xE2\x80\x8B"},
      {"a lone continuation byte is no white space", "User u\xC2\xA0\xA0\n", "user=u\xC2\xA0\xEF\xBF\xBD"},
      {"NUL bytes are ordinary", std::string("User a\0b\n", 9), std::string("user=a\0b", 8)},
      {"invalid UTF-8 reads as U+FFFD", "User \xFF\xC0x\n", "user=\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"keywords lower-cased", "HOSTNAME a\nhostName b\n", "hostname=a hostname=b"},
      {"U+0130 and KELVIN SIGN fold to ASCII", "\xC4\xB0\xE2\x84\xAA x\n", "ik=x"},
      {"other characters keep their case", "\xC3\x89X y\n", "\xC3\x89x=y"},
      {"an invalid byte in a keyword", "Us\xFFr x\n", "us\xEF\xBF\xBDr=x"},
      {"a keyword longer than the short form", std::string(40, 'K') + " v\n", std::string(40, 'k') + "=v"},
      {"Host keeps trailing blanks and a tab", "Host a  b \t\nHost c #x\n", "[a  b \t] [c ]"},
      {"Host keeps other trailing white space", "Host web\xC2\xA0\n", "[web\xC2\xA0]"},
      {"Host at the end keeps a lone CR", "Host web\r", "[web\r]"},
      {"Host without patterns", "Host\n", "[]"},
  };
  for (const Row& row : rows) EXPECT_EQ(scanned(row.text), row.expected) << row.name;
}

// A line cut short of its line feed is not complete until the text is
// known to end there; what it holds so far is still described.
TEST(ConfigLine, IncompleteLines) {
  Keyword key;
  ConfigLine line = scan_config_line("  Port 22", 0, false, key);
  EXPECT_FALSE(line.complete);
  EXPECT_EQ(line.keyword, 2u);
  EXPECT_EQ(line.keyword_end, 6u);
  EXPECT_EQ(key.folded(), "port");
  line = scan_config_line("  Port 22", 0, true, key);
  EXPECT_TRUE(line.complete);
  EXPECT_EQ(line.next, 9u);

  line = scan_config_line("IdentityFi", 0, false, key);
  EXPECT_FALSE(line.complete);
  EXPECT_EQ(line.keyword_end, 10u);

  line = scan_config_line("Port 22\r", 0, false, key);
  EXPECT_FALSE(line.complete) << "a CR at the edge may belong to the line end";
  line = scan_config_line("# comment", 0, false, key);
  EXPECT_FALSE(line.complete);
  EXPECT_TRUE(line.comment);
}

// Keywords compared as the pass compares them, short and long, in ASCII
// and not.
TEST(ConfigLine, KeywordTargets) {
  struct KeywordRow {
    std::string line, target;
    bool is;
  };
  const std::string long_key(40, 'k');
  const KeywordRow rows[] = {
      {"Host x", "host", true},
      {"HOSTS x", "host", false},
      {"Hos x", "host", false},
      {"HostName x", "hostname", true},
      {"hostnamE=x", "hostname", true},
      {"HostNamf x", "hostname", false},
      {"IdentityFile x", "identityfile", true},
      {"IdentityFilf x", "identityfile", false},
      {"\xC4\xB0" "dentityFile x", "identityfile", true},
      {"PreferredAuthentications x", "preferredauthentications", true},
      {"PreferredAuthenticationt x", "preferredauthentications", false},
      {long_key + " x", long_key, true},
      {long_key + "K x", long_key, false},
      {"\xC3\x89t\xC3\xA9 x", "\xC3\x89t\xC3\xA9", true},
      {"\xFF x", "\xEF\xBF\xBD", true},
      {"x\x01y z", "x\x01y", true},  // control characters belong to the keyword
      {" = x", "", true},
  };
  Keyword key;
  for (const KeywordRow& row : rows) {
    for (const std::string& padding : {std::string(), std::string(" \n") + std::string(40, '#')}) {
      const std::string text = row.line + padding;  // short of eight bytes after the keyword, and not
      const ConfigLine line = scan_config_line(text, 0, true, key);
      EXPECT_TRUE(line.entry) << row.line;
      EXPECT_EQ(KeywordTarget(row.target).is(key), row.is) << row.line << " against " << row.target;
    }
  }
}

TEST(ConfigLine, FoldKeyword) {
  EXPECT_EQ(fold_keyword("IdentityFile"), "identityfile");
  EXPECT_EQ(fold_keyword("\xE2\x84\xAA"), "k");
  EXPECT_EQ(fold_keyword("\xC4\xB0nclude"), "include");
  EXPECT_EQ(fold_keyword("\xC3\x9F"), "\xC3\x9F");
  EXPECT_EQ(fold_keyword("\xE2\x84"), "\xEF\xBF\xBD\xEF\xBF\xBD");
}

}  // namespace
