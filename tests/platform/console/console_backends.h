#pragma once
// The console backends that can run inside a test process, each behind one small factory, so
// that one suite of conio behaviour runs against all of them.

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "platform/console/console.h"
#include "platform/console/headless_console.h"

namespace vx::testing {

// A backend under test: make() builds a console whose keys are the given raw DOS key bytes.
// Descriptors a backend opens stay open until the backend is destroyed, after its consoles.
class ConsoleBackend {
 public:
  virtual ~ConsoleBackend() = default;
  virtual std::unique_ptr<Console> make(const std::string& keys) = 0;
};

class MemoryBackend : public ConsoleBackend {
 public:
  std::unique_ptr<Console> make(const std::string& keys) override {
    return std::make_unique<MemoryConsole>(keys);
  }
};

// Keys from an unlinked temporary file, the final screen into another.
class HeadlessBackend : public ConsoleBackend {
 public:
  ~HeadlessBackend() override {
    for (std::FILE* f : files_) std::fclose(f);
  }
  std::unique_ptr<Console> make(const std::string& keys) override {
    std::FILE* in = std::tmpfile();
    std::FILE* out = std::tmpfile();
    files_.push_back(in);
    files_.push_back(out);
    std::fwrite(keys.data(), 1, keys.size(), in);
    std::fflush(in);
    ::lseek(fileno(in), 0, SEEK_SET);
    return std::make_unique<HeadlessConsole>(fileno(in), fileno(out));
  }

 private:
  std::vector<std::FILE*> files_;
};

}  // namespace vx::testing
