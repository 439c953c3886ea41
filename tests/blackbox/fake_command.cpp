// A stand-in for sshfs and the editor in black-box cases. Copied to
// <dir>/<name>, it appends to <dir>/<name>.record how it was started:
//   arg [<argv[i]>]      one line per element, argv[0] included
//   fd <n> <target>      every open descriptor (readlink of /proc/self/fd/n)
//   sigblk <mask>        the blocked and the ignored signals, as the
//   sigign <mask>        SigBlk and SigIgn lines of /proc/self/status give them
//   env <entry>          every environment entry, in order
//   end
// Backslashes and line feeds in the values are written as \\ and \n.
// Then it follows <dir>/<name>.control, one command per line:
//   out <text>           writes text and a line feed to standard output
//   err <text>           the same to standard error
//   exit <n>             exits with status n
//   kill <n>             sends itself signal n
// and exits with status 0 at the end of the file (or without one).
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

std::string escaped(const std::string& s) {
  std::string out;
  for (char c : s) {
    if (c == '\\')
      out += "\\\\";
    else if (c == '\n')
      out += "\\n";
    else
      out += c;
  }
  return out;
}

std::string link_target(const std::string& path) {
  char buf[4096];
  ssize_t n = ::readlink(path.c_str(), buf, sizeof buf);
  return n < 0 ? "?" : std::string(buf, static_cast<size_t>(n));
}

// The value of a field of /proc/self/status, such as "SigIgn".
std::string status_field(const std::string& name) {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind(name + ":", 0) == 0) return line.substr(line.find_first_not_of(" \t", name.size() + 1));
  }
  return "?";
}

std::vector<int> open_fds() {
  std::vector<int> fds;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return fds;
  while (dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] == '.') continue;
    int fd = std::atoi(entry->d_name);
    if (fd != ::dirfd(dir)) fds.push_back(fd);
  }
  ::closedir(dir);
  std::sort(fds.begin(), fds.end());
  return fds;
}

void write_all(int fd, const std::string& s) {
  for (size_t done = 0; done < s.size();) {
    ssize_t n = ::write(fd, s.data() + done, s.size() - done);
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // argv[0] is the bare name, so the place comes from the executable itself.
  const std::string self = link_target("/proc/self/exe");

  std::string record;
  for (int i = 0; i < argc; ++i) record += "arg [" + escaped(argv[i]) + "]\n";
  for (int fd : open_fds())
    record += "fd " + std::to_string(fd) + " " + link_target("/proc/self/fd/" + std::to_string(fd)) + "\n";
  record += "sigblk " + status_field("SigBlk") + "\nsigign " + status_field("SigIgn") + "\n";
  for (char** e = environ; *e != nullptr; ++e) record += "env " + escaped(*e) + "\n";
  record += "end\n";
  int fd = ::open((self + ".record").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
  write_all(fd, record);
  ::close(fd);

  std::ifstream control(self + ".control");
  for (std::string line; std::getline(control, line);) {
    const std::string command = line.substr(0, line.find(' '));
    const std::string rest = line.size() > command.size() ? line.substr(command.size() + 1) : "";
    if (command == "out") write_all(1, rest + "\n");
    if (command == "err") write_all(2, rest + "\n");
    if (command == "exit") return std::atoi(rest.c_str());
    if (command == "kill") ::kill(::getpid(), std::atoi(rest.c_str()));
  }
  return 0;
}
