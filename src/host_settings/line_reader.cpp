#include "host_settings/line_reader.h"

#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

Error too_large(const ReadBuffer& buffer, const std::string& path) {
  return operation_error("read", path, "the configuration is larger than " + std::to_string(buffer.max_bytes) + " bytes");
}

// Whether a file that open failed on with err counts as absent.
bool counts_as_absent(const std::string& path, int err, Absent absent) {
  struct stat st;
  switch (absent) {
    case Absent::fails:
      return false;
    case Absent::no_such_file:
      return err == ENOENT;
    case Absent::nothing_there:
      return ::lstat(path.c_str(), &st) != 0;
  }
  return false;
}

// Reads more of the file after the unscanned bytes, which move to the
// start of the buffer first. False, with b.failure set, when reading fails.
bool fill(ReadBuffer& b, ConfigFileHandle& f) {
  if (b.begin > 0) {
    ::memmove(b.bytes.get(), b.bytes.get() + b.begin, b.end - b.begin);
    b.end -= b.begin;
    b.begin = 0;
  }
  const size_t want = b.capacity - b.end;
  ssize_t got;
  do got = ::read(f.fd, b.bytes.get() + b.end, want);
  while (got < 0 && errno == EINTR);
  if (got < 0) {
    b.failure = system_error("read", f.path, errno);
    return false;
  }
  if (got == 0) {
    f.at_end = true;
    return true;
  }
  b.end += static_cast<size_t>(got);
  f.read += static_cast<uint64_t>(got);
  b.bytes_read += static_cast<uint64_t>(got);
  if (b.bytes_read > b.max_bytes) {
    b.failure = too_large(b, f.path);
    return false;
  }
  // A short read that reaches the size fstat gave is the end: no further
  // read is needed to see it. (Files whose size fstat does not know, as in
  // /proc, give 0 and are read until a read gives nothing.)
  if (f.size > 0 && f.read >= f.size && static_cast<size_t>(got) < want) f.at_end = true;
  return true;
}

const char* find_line_feed(const ReadBuffer& b) {
  return static_cast<const char*>(::memchr(b.bytes.get() + b.begin, '\n', b.end - b.begin));
}

}  // namespace

ReadBuffer::ReadBuffer(size_t capacity_, uint64_t max_bytes_)
    : bytes(std::make_unique_for_overwrite<char[]>(capacity_)), capacity(capacity_), max_bytes(max_bytes_) {}

Result<ConfigFileHandle> open_config_file(const std::string& path, const ReadBuffer& buffer, Absent absent) {
  ConfigFileHandle file;
  file.path = path;
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    const int err = errno;
    if (counts_as_absent(path, err, absent)) return file;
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
  else if (static_cast<uint64_t>(st.st_size) > buffer.max_bytes - buffer.bytes_read)
    err = too_large(buffer, path);
  if (err) {
    ::close(fd);
    return *err;
  }
  file.fd = fd;
  file.size = static_cast<uint64_t>(st.st_size);
  return file;
}

void close_config_file(ConfigFileHandle& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

LineRead::Status next_config_line_after_reading(ReadBuffer& b, ConfigFileHandle& f, Keyword& key,
                                                LineRead& out) {
  for (;;) {
    if (b.begin < b.end) {
      if (scan_buffered_line(b, f, key, out)) return LineRead::whole;
      if (b.begin == 0 && b.end == b.capacity) {
        // Blanks at the start of a line change nothing: drop them, and the
        // rest reads as a line of its own.
        if (out.line.keyword != b.end) return LineRead::too_long;
        b.begin = b.end;
      }
    } else if (f.at_end) {
      return LineRead::end_of_file;
    }
    if (!fill(b, f)) return LineRead::failed;
  }
}

LineRead::Status skip_long_line(ReadBuffer& b, ConfigFileHandle& f) {
  b.begin = b.end;
  while (!f.at_end) {
    if (!fill(b, f)) return LineRead::failed;
    if (const char* lf = find_line_feed(b)) {
      b.begin = static_cast<size_t>(lf - b.bytes.get()) + 1;
      break;
    }
    b.begin = b.end;
  }
  return LineRead::whole;
}

LineRead::Status take_long_line(ReadBuffer& b, ConfigFileHandle& f, Keyword& key, LineRead& out) {
  b.long_line.assign(b.bytes.get() + b.begin, b.end - b.begin);
  b.begin = b.end;
  while (!f.at_end) {
    if (!fill(b, f)) return LineRead::failed;
    const char* lf = find_line_feed(b);
    const size_t taken = lf ? static_cast<size_t>(lf - b.bytes.get()) + 1 : b.end;
    b.long_line.append(b.bytes.get() + b.begin, taken - b.begin);
    b.begin = taken;
    if (lf) break;
  }
  out.text = b.long_line;
  out.line = scan_config_line(out.text, 0, true, key);
  return LineRead::whole;
}

void set_aside(ReadBuffer& b, ConfigFileHandle& f) {
  f.set_aside = b.end - b.begin;
  b.set_aside.append(b.bytes.get() + b.begin, f.set_aside);
  b.begin = b.end = 0;
}

void take_back(ReadBuffer& b, ConfigFileHandle& f) {
  const size_t kept = b.set_aside.size() - f.set_aside;
  ::memcpy(b.bytes.get(), b.set_aside.data() + kept, f.set_aside);
  b.set_aside.resize(kept);
  b.begin = 0;
  b.end = f.set_aside;
  f.set_aside = 0;
}
