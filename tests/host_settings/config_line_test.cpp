// Configuration lines as the reader gives them: keywords, separators,
// values, comments and line ends, through buffers of every size; and the
// quick look at a keyword against the exact comparison.
#include "host_settings/config_line.h"

#include <random>

#include <gtest/gtest.h>

#include "common/utf8.h"
#include "host_settings/config_pass.h"
#include "host_settings/line_reader.h"
#include "support/scratch_dir.h"

namespace {

// The lower-case name of a keyword, "other" for none.
std::string_view name_of(Keyword k) {
  return k == Keyword::other ? "other" : config_line_detail::kNames[static_cast<size_t>(k)];
}

// The lines of a text that the reader gives, with every setting asked for,
// as "key=value", space-separated; a Host line's patterns in brackets as
// they reach the matcher, so that trailing white space shows. The same
// with every buffer size, and with the plain walk.
std::string read_lines(const std::string& text) {
  test_support::ScratchDir t;
  t.write("config", text);
  std::string first;
  for (const LineWalk walk : {LineWalk::bits, LineWalk::plain})
    for (const size_t size : {size_t{64} * 1024, size_t{1}, size_t{2}, size_t{7}, size_t{13}}) {
      LineReader reader(size, walk);
      ReadBudget budget{uint64_t{1} << 30};
      EXPECT_FALSE(reader.open(t.path("config"), Absent::fails, budget));
      std::string out;
      LineOfInterest line;
      LineReader::Status status;
      while ((status = reader.next({.settings = 0xF, .every_host_line = true}, line)) == LineReader::line) {
        if (!out.empty()) out += ' ';
        if (line.keyword == Keyword::host)
          out.append("[").append(raw_value(line.value)).append("]");
        else
          out.append(name_of(line.keyword)).append("=").append(sanitize_utf8(config_value(line.value)));
      }
      EXPECT_EQ(status, LineReader::end_of_file);
      if (size == 64 * 1024 && walk == LineWalk::bits) first = out;
      EXPECT_EQ(out, first) << "with a buffer of " << size << " bytes, walk " << static_cast<int>(walk);
    }
  return first;
}

struct Row {
  const char* name;
  std::string text;
  std::string expected;
};

TEST(ConfigLine, Lines) {
  // Lines whose keyword is not of interest leave no trace in the expected text, not even an empty
  // entry: "=value\nUser u\n" gives "user=u" alone.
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
      {"empty keyword", "=value\nUser u\n", "user=u"},
      {"hash inside a keyword", "Po#rt 22\n#Port 1\n", ""},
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
      {"U+0130 folds to i",
       "\xC4\xB0"
       "dentityF\xC4\xB0le x\n\xC4\xB0nclude y\n",
       "identityfile=x include=y"},
      {"other keywords are passed over", "\xC3\x89X y\nUs\xFFr x\nUsers x\n" + std::string(40, 'K') + " v\n", ""},
      {"Host keeps trailing blanks and a tab", "Host a  b \t\nHost c #x\n", "[a  b \t] [c ]"},
      {"Host keeps other trailing white space", "Host web\xC2\xA0\n", "[web\xC2\xA0]"},
      {"Host at the end keeps a lone CR", "Host web\r", "[web\r]"},
      {"Host without patterns", "Host\n", "[]"},
      {"Match and Include", "match all\nINCLUDE a b\n", "match=all include=a b"},
      {"long blanks and long lines",
       std::string(200, ' ') + "User " + std::string(100, 'u') + "\n" + std::string(100, 'x') + "\nPort 1\n",
       "user=" + std::string(100, 'u') + " port=1"},
  };
  // Each row runs through all five buffer sizes inside read_lines, so a failure may name the row,
  // the buffer size or both.
  for (const Row& row : rows) EXPECT_EQ(read_lines(row.text), row.expected) << row.name;
}

// Settings count only where they are asked for; the three keywords that
// shape the files always do.
TEST(ConfigLine, SettingsAskedFor) {
  test_support::ScratchDir t;
  t.write("config", "HostName h\nUser u\nPort 1\nIdentityFile i\nHost x\nInclude y\nMatch z\n");
  for (const size_t size : {size_t{64} * 1024, size_t{3}}) {
    LineReader reader(size);
    ReadBudget budget{uint64_t{1} << 30};
    ASSERT_FALSE(reader.open(t.path("config"), Absent::fails, budget));
    std::vector<Keyword> seen;
    LineOfInterest line;
    const LinesWanted wanted{.settings = 1u << kUser | 1u << kIdentityFile, .every_host_line = true};
    while (reader.next(wanted, line) == LineReader::line) seen.push_back(line.keyword);
    EXPECT_EQ(seen, (std::vector<Keyword>{static_cast<Keyword>(kUser), static_cast<Keyword>(kIdentityFile),
                                          Keyword::host, Keyword::include, Keyword::match}));
  }
}

// The bit walk gives only the Host lines that change whether a section
// applies (the plain walk every one), each with its verdict; without an
// alias none applies. Also for a Host line longer than the buffer, and a
// last line with no line feed.
TEST(ConfigLine, HostLinesThatChangeNothingArePassedOver) {
  test_support::ScratchDir t;
  const std::string long_host = "Host " + std::string(40, 'x') + " a\n";
  t.write("config", "Host b\nHost a\nUser 1\nHost a c\nHost *\nHost b\n" + long_host + "Host !a *\nHost a");
  const PreparedAlias alias = prepare_alias("a");
  struct Run {
    LineWalk walk;
    const PreparedAlias* alias;
    bool every;
    std::string expected;  // the verdict of each Host line given
  };
  const Run runs[] = {
      {LineWalk::bits, &alias, false, "10101"},
      {LineWalk::bits, &alias, true, "01110101"},
      {LineWalk::plain, &alias, false, "01110101"},
      {LineWalk::bits, nullptr, false, ""},
  };
  for (const Run& run : runs)
    for (const size_t size : {size_t{64} * 1024, size_t{3}, size_t{16}}) {
      LineReader reader(size, run.walk);
      ReadBudget budget{uint64_t{1} << 30};
      ASSERT_FALSE(reader.open(t.path("config"), Absent::fails, budget));
      std::string verdicts;
      LineOfInterest line;
      bool applies = false;
      while (reader.next({.alias = run.alias, .applies = applies, .every_host_line = run.every}, line) ==
             LineReader::line) {
        ASSERT_EQ(line.keyword, Keyword::host);
        verdicts += line.applies ? '1' : '0';
        applies = line.applies;
      }
      EXPECT_EQ(verdicts, run.expected) << "walk " << static_cast<int>(run.walk) << ", buffer " << size;
    }
}

// The quick look and the fast comparison against the plain one: a line's
// keyword is what keyword_of says, and the guess from its first four bytes
// never rules out the keyword it is.
TEST(ConfigLine, KeywordGuessAndComparison) {
  const std::string names[] = {
      "HostName",           "User", "Port", "IdentityFile", "Host", "Include", "Match", "ServerAliveInterval",
      "ServerAliveCountMax"};
  std::vector<std::string> lines = {"Hos x",
                                    "HOSTS x",
                                    "Hostnam",
                                    "hostnamE=x",
                                    "HostNamf x",
                                    "IdentityFilf x",
                                    "\xC4\xB0"
                                    "dentityFile x",
                                    "\xC4\xB1"
                                    "dentityFile x",
                                    "\xE2\x84\xAA"
                                    "ey x",
                                    "Us\xC4\xB0r x",
                                    "Matc",
                                    "Incl\xC4\xB0"
                                    "de",
                                    "#Host",
                                    "\rHost",
                                    "=User",
                                    "\xC4\xB0nclud\xC4\xB0",
                                    "\xC4\xB0"};
  for (const std::string& name : names) {
    lines.push_back(name);
    lines.push_back(name + "\tx");
    lines.push_back(name + "=x");
    lines.push_back(name + "x y");
  }
  // Random lines of the bytes that matter: letters of the keywords in both
  // cases, the bytes one bit away from them, separators and U+0130.
  std::mt19937 random(20);
  const std::string bytes = "hHoOsStTnNaAmMeEuUrRpPiIdDyYfFlLcCvVkKxX@` \t=\r\xC4\xB0\xB1\x80\xE2\x84\xAA";
  for (int i = 0; i < 20000; ++i) {
    std::string line = names[random() % std::size(names)].substr(0, random() % 21);
    for (size_t n = random() % 4; n > 0; --n)
      line.insert(random() % (line.size() + 1), 1, bytes[random() % bytes.size()]);
    lines.push_back(line);
  }
  for (const std::string& line : lines) {
    size_t end = 0;
    while (end < line.size() && !ends_keyword(line[end])) ++end;
    const Keyword exact = keyword_of(line.substr(0, end));
    const Keyword guess = keyword_guess(line.data(), line.size());
    EXPECT_EQ(line_keyword(line, guess).keyword, exact) << line;
    EXPECT_EQ(line_keyword(line, guess).end, end) << line;
    // A line that may hold a character folding to ASCII is guessed Include.
    EXPECT_TRUE(exact == Keyword::other || exact == guess || guess == Keyword::include) << line;
  }
}

// Any keyword of ssh_config(5) can be a row of the table: these share their
// first four bytes with others (HostKeyAlias with Host and HostName,
// IdentitiesOnly with IdentityFile, UserKnownHostsFile with User) or hold
// "i" and "k" there (StrictHostKeyChecking). The guesses build, and each
// name is guessed as itself.
TEST(ConfigLine, GuessesTakeAnyKeyword) {
  static constexpr std::array<std::string_view, 11> kMore = {"hostname",
                                                             "user",
                                                             "port",
                                                             "identityfile",
                                                             "identitiesonly",
                                                             "hostkeyalias",
                                                             "userknownhostsfile",
                                                             "stricthostkeychecking",
                                                             "host",
                                                             "include",
                                                             "match"};
  static constexpr auto guesses = config_line_detail::make_guesses(kMore);
  static constexpr byte_search::WordSet<guesses.n> set(guesses.fours.data());
  for (size_t i = 0; i < kMore.size(); ++i) {
    const std::string line = std::string(kMore[i]) + " x";
    const int at = set.find(byte_search::lowered4(line.data()));
    ASSERT_GE(at, 0) << line;
    const config_line_detail::Guess& g = guesses.guesses[static_cast<size_t>(at)];
    const auto keyword = static_cast<Keyword>(i);
    if (kMore[i].size() == 4) {
      EXPECT_EQ(g.alone, keyword) << line;
    } else {
      bool found = false;
      for (const Keyword c : g.longer) found |= c == keyword;
      EXPECT_TRUE(found) << line;
    }
  }
}

// Outside ASCII only U+0130 and U+212A fold to a letter of a keyword.
TEST(ConfigLine, KeywordOf) {
  const std::pair<std::string, Keyword> rows[] = {
      {"IdentityFile", static_cast<Keyword>(kIdentityFile)},
      {"\xC4\xB0nclude", Keyword::include},
      {"\xC4\xB1nclude", Keyword::other},  // dotless i
      {"Matc\xC3\xA8", Keyword::other},
      {"Hos\xE2\x84", Keyword::other},  // cut short: U+FFFD
      {"HOSTNAMe", static_cast<Keyword>(kHostName)},
      {"Hosts", Keyword::other},
      {"", Keyword::other},
  };
  for (const auto& [keyword, expected] : rows) EXPECT_EQ(name_of(keyword_of(keyword)), name_of(expected)) << keyword;
}

}  // namespace
