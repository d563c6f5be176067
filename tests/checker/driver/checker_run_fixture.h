#pragma once
// The checker from start to exit status on the memory console, C: mapped to a temporary
// directory, with MORVAINE.INI in C:\VEXTREL and C:\NODE1 the current directory.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "checker/driver/checker_run.h"
#include "platform/console/console.h"
#include "tests/support/temp_drive.h"

namespace vx::test {

class CheckerRun : public TempDrive {
 protected:
  void SetUp() override {
    write_ini("");
    make_dir("C:\\NODE1");
    ASSERT_EQ(change_directory("C:\\NODE1"), DosError::ok);
  }
  void write_ini(const std::string& extra, const std::string& work = "C:\\~DUP1") {
    write_file("C:\\VEXTREL\\MORVAINE.INI",
               "[Vextrel]\r\nVersion=Vextrel 1.0\r\nWork=" + work + "\r\nRecurse=Yes\r\n"
               "LogUploads=Yes\r\nLogDupes=Yes\r\nPercentALL=80\r\nPercentEXE=75\r\n" + extra +
               "Archiver=ARJ\r\nEXEExt=EXE\r\n[ARJ]\r\nextension=ARJ\r\ndearchiver=ARJ.EXE\r\n");
  }
  int run(std::vector<std::string> args, DearchiveFn dearchive = nullptr) {
    args.insert(args.begin(), "C:\\VEXTREL\\VEXTREL.EXE");
    con = MemoryConsole();
    return run_checker(args, con, dearchive);
  }
  std::string screen() const { return con.screen().text(); }
  // The log with the DOS text translation undone.
  std::string log_text() const {
    if (!exists("C:\\VEXTREL\\VEXTREL.LOG")) return "";
    const std::string raw = read_file("C:\\VEXTREL\\VEXTREL.LOG");
    std::string text;
    for (std::size_t i = 0; i < raw.size(); ++i) {
      if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
      text.push_back(raw[i]);
    }
    return text;
  }
  MemoryConsole con;
};

}  // namespace vx::test
