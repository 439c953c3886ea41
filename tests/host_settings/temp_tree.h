// A temporary directory tree for tests that read files; removed again by
// the destructor.
#pragma once

#include <fcntl.h>
#include <ftw.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <string>

class TempTree {
 public:
  TempTree() {
    // mkdtemp writes the final name over the X characters, so this must be a writable array.
    char tmpl[] = "/tmp/hostmount-test-XXXXXX";
    if (::mkdtemp(tmpl)) root_ = tmpl;
  }
  ~TempTree() {
    // FTW_DEPTH visits a directory after its contents, since remove takes only empty directories.
    // FTW_PHYS keeps the walk from following links out of the tree. The callback returns 0 even
    // when a removal fails, so that the walk goes on.
    if (!root_.empty())
      ::nftw(root_.c_str(), [](const char* p, const struct stat*, int, struct FTW*) { return ::remove(p), 0; }, 16,
             FTW_DEPTH | FTW_PHYS);
  }
  // A copy would remove the same tree a second time, while the other object still uses it.
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;

  const std::string& root() const { return root_; }
  std::string path(const std::string& relative) const { return root_ + "/" + relative; }

  // Writes a file, creating its parent directories.
  std::string write(const std::string& relative, const std::string& content) const {
    make_parents(relative);
    std::ofstream(path(relative), std::ios::binary) << content;
    return path(relative);
  }
  std::string mkdir(const std::string& relative) const {
    // make_parents stops at the last slash, so the added "/x" gets the directory itself made; x is
    // not.
    make_parents(relative + "/x");
    return path(relative);
  }

 private:
  void make_parents(const std::string& relative) const {
    for (size_t slash = relative.find('/'); slash != std::string::npos; slash = relative.find('/', slash + 1))
      ::mkdir(path(relative.substr(0, slash)).c_str(), 0755);
  }
  std::string root_;
};
