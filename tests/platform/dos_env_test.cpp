/*
 * Checks how host environment variables look to DOS code. PATH, TMP, TEMP and COMSPEC are
 * translated through the drive map, while other variables pass unchanged. Each test installs a
 * FakeEnvironment, which answers both the lookup of one name and the request for the whole list
 * from the same strings, and then asks dos_getenv or dos_environment. The fixture maps the drives
 * first, since the translation depends on them.
 */
#include "platform/dos_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/drive_map.h"
#include "platform/host_calls.h"
#include "tests/support/temp_drive.h"

namespace vx {
namespace {

// An environment of its own, in place of the process's.
class FakeEnvironment : public ForwardingHostCalls {
 public:
  FakeEnvironment(HostCalls& inner, std::vector<std::string> entries)
      : ForwardingHostCalls(inner), entries_(std::move(entries)) {
    // The pointers lead into the strings of entries_, which must not change afterwards; a null
    // ends the list.
    for (std::string& e : entries_) pointers_.push_back(e.data());
    pointers_.push_back(nullptr);
  }
  const char* getenv(const char* name) override {
    // The "=" belongs to the comparison, so that TMP does not match a longer name such as TMPDIR.
    std::string prefix = std::string(name) + "=";
    for (const std::string& e : entries_) {
      if (e.compare(0, prefix.size(), prefix) == 0) return e.c_str() + prefix.size();
    }
    return nullptr;
  }
  char** environment() override { return pointers_.data(); }

 private:
  std::vector<std::string> entries_;
  std::vector<char*> pointers_;
};

class DosEnv : public test::TempDrive {
 protected:
  void SetUp() override {
    make_dir("C:\\BIN");
    make_dir("C:\\TOOLS\\ARJ");
    make_dir("C:\\TMP");
    DriveMap map = drive_map();
    // Drive D lies inside the tree of drive C, so a directory below TOOLS has two possible names.
    // The tests expect the closer drive: D:\ARJ and not C:\TOOLS\ARJ.
    map.map('D', root() + "/TOOLS");
    use_drive_map(map);
  }
};

TEST_F(DosEnv, PathTmpAndTempAreGivenInDosForm) {
  FakeEnvironment fake(posix_host(), {
      "PATH=" + root() + "/BIN:/outside/every/drive:" + root() + "/TOOLS/ARJ::relative/bin",
      "TMP=" + root() + "/TMP",
      "TEMP=/outside/tmp",
      "COMSPEC=C:\\COMMAND.COM",
      "HOME=/root",
  });
  HostCallsScope scope(fake);
  struct Case {
    const char* name;
    std::optional<std::string> value;
  };
  // In PATH, directories outside the drives, empty entries and relative ones are dropped and the
  // rest joined with semicolons. TEMP has no DOS form at all and so counts as unset.
  const Case cases[] = {
      {"PATH", "C:\\BIN;D:\\ARJ"},
      {"TMP", "C:\\TMP"},
      {"TEMP", std::nullopt},
      {"COMSPEC", "C:\\COMMAND.COM"},
      {"HOME", "/root"},
      {"MISSING", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(dos_getenv(c.name), c.value) << c.name;
  }
}

TEST_F(DosEnv, ComspecInHostFormIsGivenInDosFormWithItsOptions) {
  const struct {
    std::string host;
    std::optional<std::string> dos;
  } cases[] = {
      {root() + "/BIN/COMMAND.COM /E:512", "C:\\BIN\\COMMAND.COM /E:512"},
      {" " + root() + "/TOOLS/4DOS.COM\t/P", "D:\\4DOS.COM\t/P"},
      {root() + "/BIN/COMMAND.COM", "C:\\BIN\\COMMAND.COM"},
      {"/outside/every/drive/COMMAND.COM /E:512", std::nullopt},
      {"C:\\COMMAND.COM /E:512", "C:\\COMMAND.COM /E:512"},
      {"COMMAND.COM", "COMMAND.COM"},
  };
  for (const auto& c : cases) {
    FakeEnvironment fake(posix_host(), {"COMSPEC=" + c.host});
    HostCallsScope scope(fake);
    EXPECT_EQ(dos_getenv("COMSPEC"), c.dos) << c.host;
  }
}

TEST_F(DosEnv, ValuesAlreadyInDosFormPassUnchanged) {
  FakeEnvironment fake(posix_host(), {"PATH=C:\\DOS;C:\\PCB", "TEMP=d:\\temp"});
  HostCallsScope scope(fake);
  // The colons after drive letters must not be taken for the separators of a host PATH.
  EXPECT_EQ(dos_getenv("PATH"), "C:\\DOS;C:\\PCB");
  EXPECT_EQ(dos_getenv("TEMP"), "d:\\temp");
}

TEST_F(DosEnv, TheWholeEnvironmentInTheSameView) {
  FakeEnvironment fake(posix_host(), {
      "PATH=" + root() + "/BIN:/nowhere",
      "TEMP=/nowhere",
      "TMP=" + root() + "/TMP",
      "EMPTY=",
      "WITH=EQUALS=SIGN",
  });
  HostCallsScope scope(fake);
  // The order of the host's list is kept. TEMP is left out because it has no DOS form, but EMPTY
  // stays, since an empty value is not an unset one.
  std::vector<std::string> expected = {
      "PATH=C:\\BIN", "TMP=C:\\TMP", "EMPTY=", "WITH=EQUALS=SIGN"};
  EXPECT_EQ(dos_environment(), expected);
}

}  // namespace
}  // namespace vx
