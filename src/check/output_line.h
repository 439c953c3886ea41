// A line of an explanation, made of pieces: its own text, configuration
// values shown as quote.h shows them, and the words of a command quoted for
// pasting into a shell. Nothing in it acts on a terminal. Most pieces are
// views of the words themselves, so that a huge word is not copied to be
// shown.
#pragma once

#include <deque>
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "common/output.h"

struct OutputLine {
  std::vector<std::string_view> pieces;
  std::deque<std::string> owned;  // the pieces that are not views; a deque keeps them in place

  // Adds a word, after a space unless the line ends in one. A word of only
  // letters, digits and "@%+=:,./_-" (not "=" first) goes as it is; one that
  // prints as itself in single quotes ('\'' for a quote); any other in
  // $'...', with \xhh for each byte of what would not print as itself,
  // which bash, zsh and POSIX.1-2024 shells read back byte for byte in any
  // locale.
  void word(std::string_view w);
  void words(std::initializer_list<std::string_view> ws) {
    for (const std::string_view w : ws) word(w);
  }
  void owned_word(std::string w) { word(owned.emplace_back(std::move(w))); }
  // Text as it is: the explanation's own, or a value known to print as itself.
  void text(std::string_view t) { pieces.push_back(t); }
  void owned_text(std::string t) { pieces.push_back(owned.emplace_back(std::move(t))); }
  // A value as it is where it prints as itself, else as quote() gives it.
  void value(std::string_view v);
  void write(int fd) const { write_pieces(fd, pieces); }
};
