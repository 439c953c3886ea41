// The line parser: keywords, separators, values, sections and inclusions.
#include "host_settings/config_file.h"

#include <gtest/gtest.h>

namespace {

// The file as "[hosts] key=value include(value) ..." per section, with
// brackets around the Host value so that trailing white space shows.
std::string dump(const ConfigFile& f) {
  std::string out;
  for (size_t s = 0; s < f.sections.size(); ++s) {
    // Section 0 holds what comes before the first Host line and has no patterns of its own, so it
    // prints without brackets. For "User a\nHost web\nUser b\n" the pieces are " user=a", " [web]"
    // and " user=b".
    if (s > 0) out.append(" [").append(f.view(f.sections[s].hosts)).append("]");
    for (const ConfigEntry& entry : section_entries(f, s)) {
      if (entry.inclusion != kNoInclusion)
        out.append(" include(").append(f.view(entry.value)).append(")");
      else
        out.append(" ").append(f.view(entry.keyword)).append("=").append(f.view(entry.value));
    }
  }
  // Each piece was appended with a space in front, so the first byte is dropped. The empty case
  // needs its own branch because substr(1) throws on an empty string.
  return out.empty() ? out : out.substr(1);
}

// Errors and parsed files come back through the same string, so a row needs one comparison only.
// The path given here, "test", is the prefix that the error checks below look for.
std::string parsed(const std::string& bytes) {
  ConfigFile f;
  if (MaybeError err = parse_config("test", bytes, f)) return "error: " + err->text;
  return dump(f);
}

struct Row {
  const char* name;
  // Text and expectation are std::string, not char pointers, so that a row can hold a NUL byte;
  // such rows give the length themselves, 9 for "User a", NUL, "b" and the line feed.
  std::string text;
  std::string expected;
};

TEST(ConfigParser, Lines) {
  const Row rows[] = {
      {"empty file", "", ""},
      {"blank and comment lines", "\n  \t\n# c\n   # indented\n", ""},
      {"keyword and value", "Port 22\n", "port=22"},
      {"equals sign without spaces", "Port=2222", "port=2222"},
      {"spaces around equals", "Port \t = \t2222\n", "port=2222"},
      {"tab only", "Port\t2222\n", "port=2222"},
      {"second equals stays in the value", "Port==2222\n", "port==2222"},
      {"leading white space skipped", " \t HostName x\n", "hostname=x"},
      {"no value", "User\n", "user="},
      {"only an equals sign", "User=\n", "user="},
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
      {"Unicode white space trimmed", "User u\xC2\xA0\xE3\x80\x80\xE2\x80\xA8\x0B\x0C\n", "user=u"},
      {"non-space U+200B stays", "User u\xE2\x80\x8B\n", "user=u\xE2\x80\x8B"},
      {"NUL bytes are ordinary", std::string("User a\0b\n", 9), std::string("user=a\0b", 8)},
      {"invalid UTF-8 reads as U+FFFD", "User \xFF\xC0x\n", "user=\xEF\xBF\xBD\xEF\xBF\xBDx"},
      {"keywords lower-cased", "HOSTNAME a\nhostName b\n", "hostname=a hostname=b"},
      {"U+0130 and KELVIN SIGN fold to ASCII", "\xC4\xB0\xE2\x84\xAA x\n", "ik=x"},
      {"other characters keep their case", "\xC3\x89X y\n", "\xC3\x89x=y"},
  };
  // The name goes with a failure, and EXPECT lets the remaining rows run after one has failed.
  for (const Row& row : rows) EXPECT_EQ(parsed(row.text), row.expected) << row.name;
}

TEST(ConfigParser, SectionsAndInclusions) {
  // A Host value keeps its trailing white space and other values lose theirs: "Host a b #c" gives
  // "[a b ]" with the space before the comment, while "Include a b " gives "include(a b)". An
  // Include gets an entry among the settings, so its place between them is kept.
  const Row rows[] = {
      {"implicit section first", "User a\nHost web\nUser b\n", "user=a [web] user=b"},
      {"Host value split later, trailing space kept", "Host a  b \nPort 1\n", "[a  b ] port=1"},
      {"Host keeps a trailing tab", "Host web\t\n", "[web\t]"},
      {"Host keeps other trailing white space", "Host web\xC2\xA0\n", "[web\xC2\xA0]"},
      {"Host without patterns", "Host\nUser x\n", "[] user=x"},
      {"Host value ends at a comment", "Host a b #c\n", "[a b ]"},
      {"Host written in any case", "hOsT x\nHOST=y\n", "[x] [y]"},
      {"Include recorded with its value", "Include a b \nUser u\n", "include(a b) user=u"},
      {"Include written with U+0130", "\xC4\xB0nclude x\n", "include(x)"},
      {"Include inside a section", "Host w\nInclude x\n", "[w] include(x)"},
  };
  for (const Row& row : rows) EXPECT_EQ(parsed(row.text), row.expected) << row.name;
}

TEST(ConfigParser, MatchFailsWherever) {
  for (const std::string text : {"Match all\n", "Host x\nUser u\n  match host y\n", "MATCH", "Host *\nMatch\n"})
    EXPECT_EQ(parsed(text).rfind("error: test:", 0), 0u) << text;
  EXPECT_EQ(parsed("User a\nMatch x\n"), "error: test:2: Match is not supported");
  // A keyword that merely begins with "match" is an ordinary setting.
  EXPECT_EQ(parsed("Matches x\n"), "matches=x");
}

// Nothing here measures time: the expectations cover the results, and work that grew with the
// square of the input would show as a very long run.
TEST(ConfigParser, LargeInputsStayLinear) {
  // A line of many megabytes and a hundred thousand sections.
  const std::string long_value(8 << 20, 'v');
  EXPECT_EQ(parsed("User " + long_value), "user=" + long_value);
  std::string many;
  for (int i = 0; i < 100000; ++i) many += "Host h" + std::to_string(i) + "\n  HostName n\n";
  ConfigFile f;
  // The counts below mean nothing after a failed parse, hence ASSERT.
  ASSERT_FALSE(parse_config("test", many, f));
  // One section for each of the 100,000 Host lines, plus the implicit one that stands first even
  // when it is empty.
  EXPECT_EQ(f.sections.size(), 100001u);
  // The implicit section adds no entry, and each Host section adds its one HostName.
  EXPECT_EQ(file_entries(f).size(), 100000u);
}

TEST(ConfigParser, DecodedSize) {
  // Valid text keeps its size: three ASCII bytes and the two bytes of one character make 5.
  EXPECT_EQ(decoded_size("abc\xC3\xA9"), 5u);
  // An invalid byte becomes U+FFFD, which takes three bytes in UTF-8, so the decoded size can be
  // larger than the input.
  EXPECT_EQ(decoded_size("\xFF"), 3u);
  EXPECT_EQ(decoded_size("\xE2\x82"), 6u);  // a truncated sequence: two invalid bytes
  EXPECT_EQ(decode_config_text("a\xFF"), "a\xEF\xBF\xBD");
}

TEST(ConfigParser, FoldKeyword) {
  EXPECT_EQ(fold_keyword("IdentityFile"), "identityfile");
  // KELVIN SIGN takes three bytes and its lower case is the ASCII k, so a folded keyword can be
  // shorter than what was written.
  EXPECT_EQ(fold_keyword("\xE2\x84\xAA"), "k");
  EXPECT_EQ(fold_keyword("\xC3\x9F"), "\xC3\x9F");
}

}  // namespace
