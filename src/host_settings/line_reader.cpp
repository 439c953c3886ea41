#include "host_settings/line_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>

#include "host_settings/byte_search.h"
#include "host_settings/host_pattern.h"

namespace {

using byte_search::next_bit;

// A keyword longer than this many bytes is none of ours: folding makes a
// keyword at most three times shorter.
constexpr size_t kLongestKeyword = 3 * std::ranges::max(config_line_detail::kNames, {}, &std::string_view::size).size();

Error too_large(const ReadBudget& budget, const std::string& path) {
  return operation_error("read", path,
                         "the configuration is larger than " + std::to_string(budget.max_bytes) + " bytes");
}

bool counts_as_absent(const std::string& path, int err, Absent absent) {
  struct stat st;
  switch (absent) {
    case Absent::fails: return false;
    case Absent::no_such_file: return err == ENOENT;
    case Absent::nothing_there: return ::lstat(path.c_str(), &st) != 0;
  }
  return false;
}

// The keywords whose lines count, as bits by Keyword: the settings asked
// for, and Host, Include and Match.
unsigned counted(unsigned settings) {
  return settings | 1u << static_cast<unsigned>(Keyword::host) | 1u << static_cast<unsigned>(Keyword::include) |
         1u << static_cast<unsigned>(Keyword::match);
}
bool counts(Keyword keyword, unsigned keywords) { return ((keywords >> static_cast<unsigned>(keyword)) & 1) != 0; }

// The line from its first byte after the blanks to its end, and what
// follows its keyword.
LineOfInterest line_of(LineKeyword keyword, std::string_view line) {
  const std::string_view rest = line.substr(keyword.end);
  return {keyword.keyword, rest.substr(value_start(rest))};
}

// Whether a Host line counts, its verdict on the alias set: the plain walk
// gives every one, the bit walk only those that change the verdict.
bool host_line_counts(const LinesWanted& wanted, LineWalk walk, LineOfInterest& line) {
  line.applies = wanted.alias != nullptr && host_patterns_apply(raw_value(line.value), *wanted.alias);
  return wanted.every_host_line || walk == LineWalk::plain || line.applies != wanted.applies;
}

// The reader counts no lines: a report of where a load failed reads the
// file again up to the line's start.
uint64_t line_number_at(int fd, uint64_t offset) {
  // Off the stack, which may be as small as a program that does nothing
  // needs; one search runs at a time.
  static char chunk[16 * 1024];
  uint64_t line = 1;
  uint64_t done = 0;
  while (done < offset) {
    const size_t want = static_cast<size_t>(std::min<uint64_t>(sizeof chunk, offset - done));
    const ssize_t got = ::pread(fd, chunk, want, static_cast<off_t>(done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return 0;
    line += static_cast<uint64_t>(std::count(chunk, chunk + got, '\n'));
    done += static_cast<uint64_t>(got);
  }
  return line;
}

}  // namespace

LineReader::LineReader(size_t buffer_size, LineWalk walk)
    : capacity_(buffer_size),
      walk_(walk),
      bytes_(std::make_unique_for_overwrite<char[]>(buffer_size)),
      line_feeds_(byte_search::mask_words(buffer_size)),
      non_blanks_(byte_search::mask_words(buffer_size)) {}

MaybeError LineReader::open(const std::string& path, Absent absent, ReadBudget& budget) {
  close();
  path_ = path;
  pos_ = end_ = 0;
  read_ = 0;
  at_end_ = false;
  budget_ = &budget;
  failure_.reset();
  line_offset_ = 0;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (counts_as_absent(path, err, absent)) return std::nullopt;
    return system_error("open", path, err);
  }
  struct stat st;
  MaybeError err;
  // A directory, a FIFO or a device is no configuration file; a FIFO must
  // not block the run, nor /dev/zero read on and on.
  if (::fstat(fd, &st) != 0)
    err = system_error("stat", path, errno);
  else if (S_ISDIR(st.st_mode))
    err = system_error("read", path, EISDIR);
  else if (!S_ISREG(st.st_mode))
    err = operation_error("read", path, "not a regular file");
  else if (static_cast<uint64_t>(st.st_size) > budget.max_bytes - budget.read)
    err = too_large(budget, path);
  if (err) {
    ::close(fd);
    return err;
  }
  fd_ = fd;
  size_ = static_cast<uint64_t>(st.st_size);
  // Nothing read yet: the end is at 0.
  line_feeds_[0] = non_blanks_[0] = 1;
  return std::nullopt;
}

uint64_t LineReader::line_number() const { return line_number_at(fd_, line_offset_); }

void LineReader::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Reads more of the file after the unscanned bytes, which move to the start
// of the buffer first, and marks where the lines and blanks lie. False,
// with the failure kept, when reading fails.
bool LineReader::fill() {
  line_offset_ = offset_of(pos_);
  if (pos_ > 0) {
    ::memmove(bytes_.get(), bytes_.get() + pos_, end_ - pos_);
    end_ -= pos_;
    pos_ = 0;
  }
  const size_t want = capacity_ - end_;
  ssize_t got;
  do got = ::read(fd_, bytes_.get() + end_, want);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    failure_ = system_error("read", path_, errno);
    return false;
  }
  if (got == 0) {
    at_end_ = true;
  } else {
    end_ += static_cast<size_t>(got);
    read_ += static_cast<uint64_t>(got);
    budget_->read += static_cast<uint64_t>(got);
    if (budget_->read > budget_->max_bytes) {
      failure_ = too_large(*budget_, path_);
      return false;
    }
    // A short read that reaches the size fstat gave is the end: no further
    // read is needed to see it. (Files whose size fstat does not know, as in
    // /proc, give 0 and are read until a read gives nothing.)
    if (size_ > 0 && read_ >= size_ && static_cast<size_t>(got) < want) at_end_ = true;
  }
  byte_search::mark_lines(bytes_.get(), end_, line_feeds_.data(), non_blanks_.data());
  byte_search::mark_end(line_feeds_.data(), end_);
  byte_search::mark_end(non_blanks_.data(), end_);
  return true;
}

LineReader::Status LineReader::next(const LinesWanted& wanted, LineOfInterest& out) {
  for (;;) {
    if (walk_ == LineWalk::bits ? scan<LineWalk::bits>(wanted, out) : scan<LineWalk::plain>(wanted, out))
      return Status::line;
    if (at_end_) return Status::end_of_file;
    if (pos_ == 0 && end_ == capacity_) {
      if (const std::optional<Status> status = long_line(wanted, out)) return *status;
    } else if (!fill()) {
      return Status::failed;
    }
  }
}

// Goes over the whole lines in the buffer from pos_ (and the last line of
// the file, which may end without a line feed) until one counts: true with
// it in `out`, false with pos_ where the unfinished line begins.
//
// The bit walk takes each line feed from its mask word, clearing it there:
// a chain one instruction long, off which the search for the line's first
// byte after the blanks hangs (the plain search of the line feed from that
// byte made two dependent searches a line). The bit at `end` (mark_end)
// stays set, so no walk goes past the last word, even after a last line
// with no line feed.
template <LineWalk walk>
bool LineReader::scan(const LinesWanted& wanted, LineOfInterest& out) {
  const unsigned keywords = counted(wanted.settings);
  // Locals, which the compiler keeps in registers.
  const char* const b = bytes_.get();
  const uint64_t* const line_feeds = line_feeds_.data();
  const uint64_t* const non_blanks = non_blanks_.data();
  const size_t end = end_;
  size_t pos = pos_;
  [[maybe_unused]] size_t w = pos / byte_search::kBlock;
  [[maybe_unused]] uint64_t feeds = line_feeds[w] & (~uint64_t{0} << (pos % byte_search::kBlock));
  for (;;) {
    size_t k, lf;
    if constexpr (walk == LineWalk::bits) {
      while (feeds == 0) feeds = line_feeds[++w];
      lf = w * byte_search::kBlock + static_cast<size_t>(std::countr_zero(feeds));
      if (lf < end) feeds &= feeds - 1;
      k = next_bit(non_blanks, pos);  // at most lf: a line feed is no blank
    } else {
      k = pos;
      while (k < end && byte_search::plain::is_blank(b[k])) ++k;
      lf = k;
      while (lf < end && b[lf] != '\n') ++lf;
    }
    if (lf == end) {
      if (k == end) pos = end;          // blanks change nothing, however many
      if (k == end || !at_end_) break;  // else the line goes on past the buffer
    }
    const size_t start = pos;
    pos = lf < end ? lf + 1 : end;
    // Most lines are passed over here, from their first four bytes.
    const Keyword guess = keyword_guess(b + k, lf - k);
    if (!counts(guess, keywords)) continue;
    if (!counts_line(wanted, guess, k, lf, out)) continue;
    pos_ = pos;
    line_offset_ = offset_of(start);
    return true;
  }
  pos_ = pos;
  return false;
}

// Whether the line from k to the line feed at lf, whose guess counts,
// counts once its keyword is confirmed (and, for a Host line, its
// patterns tested); then it is in `out`.
bool LineReader::counts_line(const LinesWanted& wanted, Keyword guess, size_t k, size_t lf, LineOfInterest& out) const {
  const char* const b = bytes_.get();
  // A carriage return right before the line feed belongs to the line end.
  const size_t line_end = lf < end_ && lf > k && b[lf - 1] == '\r' ? lf - 1 : lf;
  const std::string_view text(b + k, line_end - k);
  // Four letters and the keyword's end: it is Host.
  const LineKeyword keyword = guess == Keyword::host ? LineKeyword{guess, 4} : line_keyword(text, guess);
  if (!counts(keyword.keyword, counted(wanted.settings))) return false;
  out = line_of(keyword, text);
  return keyword.keyword != Keyword::host || host_line_counts(wanted, walk_, out);
}

bool LineReader::skip_rest_of_line() {
  for (;;) {
    const size_t lf = next_bit(line_feeds_.data(), pos_);
    if (lf < end_) {
      pos_ = lf + 1;
      return true;
    }
    pos_ = end_;
    if (at_end_) return true;
    if (!fill()) return false;
  }
}

// Appends the bytes up to the next line feed, and it, to long_line_,
// reading more first when the buffer holds no more.
bool LineReader::append_to_line_feed() {
  if (pos_ == end_ && !fill()) return false;
  const size_t lf = next_bit(line_feeds_.data(), pos_);
  const size_t take = lf < end_ ? lf + 1 : end_;
  long_line_.append(bytes_.get() + pos_, take - pos_);
  pos_ = take;
  return true;
}

// A line that the buffer cannot hold whole; the buffer holds its start,
// from a byte that is no blank on. Its keyword is read first, into
// long_line_; a line that cannot matter is passed over (nullopt), and one
// that can is read whole.
std::optional<LineReader::Status> LineReader::long_line(const LinesWanted& wanted, LineOfInterest& out) {
  const size_t k = next_bit(non_blanks_.data(), 0);
  const uint64_t start = offset_of(k);
  long_line_.assign(bytes_.get() + k, end_ - k);
  pos_ = end_;
  // The keyword, or as much of it as can be one of ours.
  const auto keyword_ends = [&] { return std::ranges::any_of(long_line_, ends_keyword); };
  while (!keyword_ends() && long_line_.size() <= kLongestKeyword && !at_end_)
    if (!append_to_line_feed()) return Status::failed;
  LineKeyword keyword{Keyword::other, 0};
  if (keyword_ends() || long_line_.size() <= kLongestKeyword)
    keyword = line_keyword(long_line_, keyword_guess(long_line_.data(), long_line_.size()));
  const bool whole = !long_line_.empty() && long_line_.back() == '\n';
  if (!counts(keyword.keyword, counted(wanted.settings))) {
    if (!whole && !skip_rest_of_line()) return Status::failed;
    return std::nullopt;
  }
  while (long_line_.back() != '\n' && !at_end_)
    if (!append_to_line_feed()) return Status::failed;
  std::string_view text = long_line_;
  if (text.ends_with('\n')) {
    text.remove_suffix(1);
    if (text.ends_with('\r')) text.remove_suffix(1);
  }
  out = line_of(keyword, text);
  if (keyword.keyword == Keyword::host && !host_line_counts(wanted, walk_, out)) return std::nullopt;
  line_offset_ = start;
  return Status::line;
}
