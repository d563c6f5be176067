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
#include "platform/console/terminal_console.h"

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

// The terminal backend in-process: ncurses draws into a temporary file as if it were a
// terminal of type xterm-256color, and keys come through a pipe whose end is the end of the
// input. DOS keys are handed to it as the bytes such a terminal sends for them.
class TerminalBackend : public ConsoleBackend {
 public:
  ~TerminalBackend() override {
    for (std::FILE* f : files_) std::fclose(f);
  }
  std::unique_ptr<Console> make(const std::string& keys) override {
    std::FILE* out = std::tmpfile();
    files_.push_back(out);
    int p[2];
    if (::pipe(p) != 0) return nullptr;
    const std::string bytes = terminal_bytes(keys);
    // Small enough for the pipe's buffer: written whole before anyone reads.
    if (::write(p[1], bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      return nullptr;
    }
    ::close(p[1]);
    files_.push_back(::fdopen(p[0], "r"));
    auto con = std::make_unique<TerminalConsole>(p[0], fileno(out), "xterm-256color");
    if (!con->ok()) return nullptr;
    return con;
  }

  // What a terminal sends for a DOS key string (a byte, or 0 and a scan code).
  static std::string terminal_bytes(const std::string& keys) {
    std::string out;
    for (std::size_t i = 0; i < keys.size(); ++i) {
      const auto k = static_cast<std::uint8_t>(keys[i]);
      if (k != 0 || i + 1 == keys.size()) {
        out.push_back(static_cast<char>(k));
        continue;
      }
      const auto scan = static_cast<std::uint8_t>(keys[++i]);
      switch (scan) {
        case 0x48: out += "\x1b[A"; break;
        case 0x50: out += "\x1b[B"; break;
        case 0x4D: out += "\x1b[C"; break;
        case 0x4B: out += "\x1b[D"; break;
        case 0x49: out += "\x1b[5~"; break;
        case 0x51: out += "\x1b[6~"; break;
        case 0x47: out += "\x1b[H"; break;
        case 0x4F: out += "\x1b[F"; break;
        case 0x52: out += "\x1b[2~"; break;
        case 0x53: out += "\x1b[3~"; break;
        case 0x3B: out += "\x1bOP"; break;
        case 0x0F: out += "\x1b[Z"; break;
        case 0x11: out += "\x1bw"; break;
        case 0x17: out += "\x1bi"; break;
        case 0x20: out += "\x1b" "d"; break;
        default: break;  // no terminal form needed by the suite
      }
    }
    return out;
  }

 private:
  std::vector<std::FILE*> files_;
};

}  // namespace vx::testing
