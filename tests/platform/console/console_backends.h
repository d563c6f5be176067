#pragma once
// The console backends that can run inside a test process, each behind one small factory, so
// that one suite of conio behaviour runs against all of them.

#include <memory>
#include <string>

#include "platform/console/console.h"

namespace vx::testing {

// A backend under test: make() builds a console whose keys are the given raw DOS key bytes.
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

}  // namespace vx::testing
