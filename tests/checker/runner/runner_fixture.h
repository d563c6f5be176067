#pragma once
// The program runner's test fixture: a temporary C: drive (tests/support/temp_drive.h), a
// fresh DOS machine, no command processor known yet, and PATH, COMSPEC, TMP and TEMP set
// only as a test sets them (put back afterwards).

#include <stdlib.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "checker/runner/command_processor.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/dos_machine.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/drive_map.h"
#include "tests/support/fake_child.h"
#include "tests/support/temp_drive.h"

namespace vx::runner {

class RunnerTest : public vx::test::TempDrive {
 protected:
  RunnerTest() {
    for (const char* name : kVariables) {
      const char* v = getenv(name);
      saved_.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
      unsetenv(name);
    }
    dos::reset_machine(dos::MachineSettings{});
    reset_command_processor();
  }
  ~RunnerTest() override {
    for (auto& [name, value] : saved_) {
      if (value) setenv(name, value->c_str(), 1); else unsetenv(name);
    }
    reset_command_processor();
    dos::reset_machine(dos::MachineSettings{});
  }

  static void set(const char* name, const std::string& value) { setenv(name, value.c_str(), 1); }

  // Maps drive D: to a host directory below the temporary root that does not exist: a drive
  // that is not ready.
  void map_missing_drive(char letter) {
    DriveMap map = drive_map();
    map.map(letter, root() + "/no-such-disk");
    use_drive_map(map);
  }
  void map_drive(char letter, const std::string& below_root) {
    make_dir("C:\\" + below_root);
    DriveMap map = drive_map();
    map.map(letter, root() + "/" + below_root);
    use_drive_map(map);
  }
  // A fake child program (tests/support/fake_child.h) under a DOS name on C:.
  void child(const std::string& dos_path) {
    std::string host = host_path(dos_path);
    std::size_t slash = host.find_last_of('/');
    std::string dir = host.substr(0, slash);
    std::string dos_dir = dos_path.substr(0, dos_path.find_last_of('\\'));
    if (dos_dir.size() > 2) make_dir(dos_dir);
    ASSERT_TRUE(vx::testing::make_fake_child(host)) << host;
  }
  // The setting of the launch tests: the fake child as C:\BIN\ECHOARGS.EXE on the PATH, and
  // TMP naming C:\TMP for the swap file.
  void echoargs_on_path() {
    child("C:\\BIN\\ECHOARGS.EXE");
    make_dir("C:\\TMP");
    set("TMP", "C:\\TMP");
    set("PATH", "C:\\BIN");
  }
  // A fresh DOS machine with the given memory drivers (nullopt: no driver).
  static void machine_with(std::optional<std::uint32_t> ems_kb,
                           std::optional<std::uint32_t> xms_kb) {
    dos::MachineSettings s;
    s.ems_kb = ems_kb;
    s.xms_kb = xms_kb;
    dos::reset_machine(s);
  }

 private:
  static constexpr const char* kVariables[] = {"PATH", "COMSPEC", "TMP", "TEMP"};
  std::vector<std::pair<const char*, std::optional<std::string>>> saved_;
};

}  // namespace vx::runner
