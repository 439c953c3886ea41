// A line of an explanation, made of pieces: text, configuration values
// shown escaped where they would not print as themselves, and the words of
// a command shown for pasting into a shell, each quoted so that a POSIX
// shell hands the program exactly that word. Nothing in it acts on a
// terminal.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

// The line is kept as pieces, most of them views of the words themselves,
// so that a huge word is not copied to be shown.
struct OutputLine {
  std::vector<std::string_view> pieces;
  std::deque<std::string> owned;  // the pieces that are not views; a deque keeps them in place

  // Adds a word of a command, after a space unless the line ends in one. A word of only
  // letters, digits and "@%+=:,./_-" (not "=" first) goes as it is; one that
  // prints as itself in single quotes ('\'' for a quote); any other in
  // $'...', with \xhh for each byte of what would not print as itself,
  // which bash, zsh and POSIX.1-2024 shells read back byte for byte in any
  // locale.
  void word(std::string_view w);
  void words(std::initializer_list<std::string_view> ws) {
    for (const std::string_view w : ws) word(w);
  }
  // A word made for the line, which holds it until it is written.
  void owned_word(std::string w) { word(owned.emplace_back(std::move(w))); }
  // Adds text as it is: the explanation's own words, or a value that is
  // known to print as itself.
  void text(std::string_view t) { pieces.push_back(t); }
  void owned_text(std::string t) { pieces.push_back(owned.emplace_back(std::move(t))); }
  // Adds a value as shown (quote.h): as it is, or quoted with escapes.
  void value(std::string_view v);
  // Writes the line to fd.
  void write(int fd) const;
};
