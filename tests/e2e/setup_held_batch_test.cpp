// The built KELVANTO against a PCBTEST.BAT that another program holds (PCBoard running it for
// an upload): the save writes MORVAINE.INI, cannot tell whether the batch file was changed
// already, asks nothing and ends with error -4 and status 252, the batch file untouched. The
// holder is this test, through the same host layer and its sharing modes, so the outcome does
// not depend on timing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/drive_map.h"
#include "platform/file_stream.h"
#include "tests/support/host_sandbox.h"

namespace vx {
namespace {

namespace fs = std::filesystem;
using test::HostSandbox;
using test::read_host_file;
using test::write_host_file;

TEST(SetupHeldBatch, AHeldPcbtestBatIsErrorMinus4WithoutAQuestion) {
  HostSandbox box;
  const fs::path dir = box.tree() / "BBS" / "DUPE";
  fs::create_directories(dir);
  fs::create_directories(box.tree() / "PCB");
  fs::copy_file(fs::path(VX_BIN_DIR) / "kelvanto", dir / "KELVANTO");
  const std::string batch = "@echo off\r\npkunzip -t %1\r\n";
  write_host_file(box.tree() / "PCB" / "PCBTEST.BAT", batch);

  // The batch file is found along PATH; the rest of PATH still finds the shell's tools.
  const char* host_path = std::getenv("PATH");
  const std::string path = (box.tree() / "PCB").string() + ":" + (host_path ? host_path : "/usr/bin:/bin");
  const DriveMap saved = drive_map();
  use_drive_map(DriveMap::parse("C=" + box.tree().string()));
  for (const Share share : {Share::deny_write, Share::deny_none}) {
    FileStream holder;
    ASSERT_EQ(holder.open("C:\\PCB\\PCBTEST.BAT", OpenMode::read, share), DosError::ok);
    // Esc saves; a Y would answer the question, which must not be asked.
    const test::RunResult run =
        box.run({"sh", "-c", "printf '\\033Y' | ./KELVANTO"}, dir,
                {{"VEXTREL_DRIVES", "C=" + box.tree().string()},
                 {"PATH", path}});
    (void)holder.close();
    EXPECT_EQ(run.status, 252) << run.output;
    EXPECT_NE(run.output.find("Execution Error: -4"), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Configuration saved."), std::string::npos) << run.output;
    EXPECT_EQ(run.output.find("Should KELVANTO modify it"), std::string::npos) << run.output;
    EXPECT_EQ(read_host_file(box.tree() / "PCB" / "PCBTEST.BAT"), batch);
    EXPECT_FALSE(fs::exists(box.tree() / "PCB" / "PCBTEST.OLD"));
    EXPECT_NE(read_host_file(dir / "MORVAINE.INI").find("Version=Vextrel 1.0\r\n"), std::string::npos);
  }
  use_drive_map(saved);
}

}  // namespace
}  // namespace vx
