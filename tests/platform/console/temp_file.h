#pragma once
// A temporary host file standing in for a console's input, output or terminal in the
// backend tests: filled with given bytes and rewound, read back whole with all().

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace vx {

// A temporary file for the console's input or output.
class TempFile {
 public:
  explicit TempFile(const std::string& bytes = "") : f_(std::tmpfile()) {
    std::fwrite(bytes.data(), 1, bytes.size(), f_);
    std::fflush(f_);
    ::lseek(fd(), 0, SEEK_SET);
  }
  ~TempFile() { std::fclose(f_); }
  int fd() const { return fileno(f_); }
  std::string all() const {
    std::string s;
    char buf[4096];
    ssize_t n;
    off_t at = 0;
    while ((n = ::pread(fd(), buf, sizeof buf, at)) > 0) {
      s.append(buf, static_cast<std::size_t>(n));
      at += n;
    }
    return s;
  }
  off_t position() const { return ::lseek(fd(), 0, SEEK_CUR); }

 private:
  std::FILE* f_;
};

}  // namespace vx
