/*
 * Builds emulated DOS machines from settings and checks them mostly by reading their memory, as a
 * DOS program would: interrupt vectors, control block chain, PSP, environment block and handle
 * table. Settings come either from host environment variables, which ScopedEnv must set before
 * from_environment reads them, or from the defaults. The host's own environment strings reach a
 * machine through the host-call layer, so a replacement host is put in place before the machine is
 * built. The last tests cover the DOS version and the critical error handler, which belong to the
 * process and not to a machine.
 */
#include "platform/dos/dos_machine.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <vector>

#include "platform/dos/critical_error.h"
#include "platform/dos/dos_version.h"
#include "platform/dos/interrupt_vectors.h"
#include "platform/host_calls.h"
#include "tests/support/child_timeout_cases.h"

namespace vx::dos {
namespace {

// The manager's name in the device header that vector 67h points at, as a program looks
// for it.
std::string ems_device_name(DosMachine& m) {
  // Only the segment of the vector matters: the device header starts at offset 0 of that segment,
  // and its eight-character name follows ten bytes of link, attributes and entry offsets.
  FarPtr v = get_vector(m.memory(), kVectorExpandedMemory);
  std::string name;
  for (int i = 0; i < 8; ++i) name.push_back(static_cast<char>(m.memory().byte(linear(v.segment, 10 + i))));
  return name;
}

// Sets a variable, or unsets it when the value is null, and puts the former state back at the end
// of the scope. The name is kept as a pointer, so it must outlive the object, as the literals used
// here do.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    // The old value is copied before setenv runs, because setenv may invalidate the pointer that
    // getenv returned. A variable that was unset leaves old_ without a value, so the destructor
    // unsets it again and does not leave it set but empty.
    if (const char* old = getenv(name)) old_ = old;
    if (value) setenv(name, value, 1); else unsetenv(name);
  }
  ~ScopedEnv() {
    if (old_) setenv(name_, old_->c_str(), 1); else unsetenv(name_);
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

TEST(DosMachine, DriversFollowTheEnvironment) {
  struct Case {
    const char* ems;
    const char* xms;
    bool has_ems;
    // An EMS page is 16 KB, so 64 KB gives 4 pages and 4096 KB gives 256.
    std::uint16_t ems_pages;
    bool has_xms;
    std::uint32_t xms_kb;
  };
  const Case cases[] = {
      {nullptr, nullptr, false, 0, false, 0},
      {"64", "32", true, 4, true, 32},
      {"4096", "8192", true, 256, true, 8192},
      {"0", "lots", true, 0, false, 0},   // present but empty; a malformed size counts as unset
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.ems ? c.ems : "-") + "/" + (c.xms ? c.xms : "-"));
    ScopedEnv ems("VEXTREL_EMS_KB", c.ems);
    ScopedEnv xms("VEXTREL_XMS_KB", c.xms);
    DosMachine m(MachineSettings::from_environment());
    EXPECT_EQ(m.ems() != nullptr, c.has_ems);
    // The driver object and the name in emulated memory must agree, since a program can see only
    // the latter. A size of 0 still installs a manager, one without pages.
    EXPECT_EQ(ems_device_name(m) == "EMMXXXX0", c.has_ems);
    if (c.has_ems) {
      EXPECT_EQ(m.ems()->total_pages(), c.ems_pages);
    }
    // 0x80 is the value with which the XMS installation check reports a driver.
    EXPECT_EQ(m.xms_installed_check(), c.has_xms ? 0x80 : 0x00);
    if (c.has_xms) {
      EXPECT_EQ(m.xms()->free_kb(), c.xms_kb);
    }
  }
}

// The variable counts seconds and the setting milliseconds, so "7" becomes 7000; the default is
// 300 seconds.
TEST(DosMachine, ChildTimeLimitIsASettingWithADefault) {
  {
    ScopedEnv t("VEXTREL_CHILD_TIMEOUT", nullptr);
    EXPECT_EQ(MachineSettings::from_environment().child_time_limit_ms, 300000);
  }
  ScopedEnv t("VEXTREL_CHILD_TIMEOUT", "7");
  EXPECT_EQ(MachineSettings::from_environment().child_time_limit_ms, 7000);
}

TEST(DosMachine, ChildTimeLimitReadsTheVariableAsTheAdaptersDo) {
  for (const test::ChildTimeoutCase& c : test::child_timeout_cases()) {
    ScopedEnv t("VEXTREL_CHILD_TIMEOUT", c.text);
    EXPECT_EQ(MachineSettings::from_environment().child_time_limit_ms, c.seconds * 1000)
        << (c.text ? c.text : "(unset)");
  }
}

TEST(DosMachine, CheckerOwnsItsPspEnvironmentAndHeapBlocks) {
  DosMachine m(MachineSettings{});
  std::vector<McbInfo> chain;
  ASSERT_EQ(m.arena().walk(chain), DosError::ok);
  std::vector<McbInfo> owned;
  // The walk goes up through memory, so the owned blocks keep their address order and can be
  // checked by index below.
  for (const McbInfo& b : chain) {
    if (b.owner == m.psp()) owned.push_back(b);
  }
  ASSERT_EQ(owned.size(), 4u);   // environment, PSP block, two heap blocks
  // The PSP stores the environment as a segment, which is the data segment of its block and not
  // that of the control block one paragraph lower.
  std::uint16_t env = m.memory().word(linear(m.psp(), kPspEnvironment));
  EXPECT_EQ(owned[0].data(), env);
  EXPECT_EQ(owned[1].data(), m.psp());
  EXPECT_EQ(owned[1].size, kCheckerBlockParagraphs);
  EXPECT_EQ(owned[2].size, kCheckerHeapParagraphs[0]);
  EXPECT_EQ(owned[3].size, kCheckerHeapParagraphs[1]);
  EXPECT_EQ(chain.back().signature, 'Z');
  EXPECT_EQ(chain.back().end(), kConventionalEnd);
  // The PSP starts with INT 20h and names its own block's end.
  EXPECT_EQ(m.memory().byte(linear(m.psp(), 0)), 0xCD);
  // The stored word is a segment too: the first paragraph past the block that begins at the PSP.
  EXPECT_EQ(m.memory().word(linear(m.psp(), kPspTopOfMemory)), m.psp() + kCheckerBlockParagraphs);
}

// The host's environment as a test gives it.
class GivenEnvironmentHost : public ForwardingHostCalls {
 public:
  GivenEnvironmentHost() : ForwardingHostCalls(posix_host()) {}
  char** environment() override { return strings_; }

 private:
  char path_[13] = "PATH=C:\\BIN";
  char comspec_[24] = "COMSPEC=C:\\COMMAND.COM";
  // The pointers refer to this object's own arrays and end in a null, as a host environment does.
  // A copy of the object would still point into the original.
  char* strings_[3] = {path_, comspec_, nullptr};
};

TEST(DosMachine, TheEnvironmentBlockHoldsTheHostsEnvironmentAndTheProgramsName) {
  GivenEnvironmentHost given;
  HostCallsScope scope(given);
  DosMachine m(MachineSettings{});
  const std::uint16_t env = m.memory().word(linear(m.psp(), kPspEnvironment));
  // The length is given because the text has zeros inside, at which a plain C string would end: 12
  // + 23 bytes for the two variables, 1 for the end of the list, 2 for the count word and 15 for
  // the program name make 53.
  const std::string expected(
      "PATH=C:\\BIN\0COMSPEC=C:\\COMMAND.COM\0\0\x01\0C:\\VEXTREL.EXE\0", 53);
  std::string block;
  for (std::uint32_t i = 0; i < expected.size(); ++i)
    block.push_back(static_cast<char>(m.memory().byte(linear(env, 0) + i)));
  EXPECT_EQ(block, expected);
}

TEST(DosMachine, HandleTableHasTwentyEntriesWithTheFiveStandardOnesOpen) {
  DosMachine m(MachineSettings{});
  EXPECT_EQ(m.handle_count(), kHandleTableSize);
  EXPECT_EQ(m.handle_table(), (FarPtr{kPspHandleTable, m.psp()}));
  for (int h = 0; h < kHandleTableSize; ++h) {
    std::uint8_t entry = m.memory().byte(linear(m.psp(), kPspHandleTable + h));
    // Each standard handle holds its own number as its entry; the other fifteen are marked unused.
    EXPECT_EQ(entry, h < 5 ? h : SystemFiles::kUnused) << h;
  }
}

TEST(DosMachine, VectorsAreFarPointersAtTheBottomOfMemory) {
  DosMachine m(MachineSettings{});
  FarPtr divide = get_vector(m.memory(), kVectorDivideError);
  EXPECT_EQ(m.memory().word(0), divide.offset);
  EXPECT_EQ(m.memory().word(2), divide.segment);
  // A vector takes four bytes, offset first and then segment, so vector 21h lies at 0x84 and 0x86.
  set_vector(m.memory(), 0x21, FarPtr{0x1234, 0x5678});
  EXPECT_EQ(m.memory().word(0x21 * 4), 0x1234);
  EXPECT_EQ(m.memory().word(0x21 * 4 + 2), 0x5678);
  EXPECT_EQ(get_vector(m.memory(), 0x21), (FarPtr{0x1234, 0x5678}));
}

TEST(DosVersion, IsSettableAndCompares) {
  // The version is shared by the whole process. EXPECT lets a failed test run on to the last line,
  // which restores it for later tests.
  DosVersion saved = dos_version();
  set_dos_version(DosVersion{2, 11});
  EXPECT_FALSE(dos_version().at_least(3, 0));
  set_dos_version(DosVersion{3, 30});
  EXPECT_TRUE(dos_version().at_least(3, 0));
  EXPECT_FALSE(dos_version().at_least(3, 31));
  set_dos_version(saved);
}

TEST(CriticalError, DefaultHandlerPromptsAndFails) {
  ::testing::internal::CaptureStderr();
  CriticalAction a = critical_error(CriticalErrorInfo{'A', DosError::not_ready});
  std::string text = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(a, CriticalAction::fail);
  EXPECT_NE(text.find("Not ready reading drive A"), std::string::npos);
  EXPECT_NE(text.find("Abort, Retry, Fail?"), std::string::npos);
}

TEST(CriticalError, InstalledHandlerSeesTheErrorAndDecides) {
  int calls = 0;
  int tries = 0;
  {
    // Two retries and then a fail make three calls. The operation runs again after each retry, so
    // it is tried three times too, and its own error comes back in the end.
    CriticalErrorScope scope([&](const CriticalErrorInfo& info) {
      EXPECT_EQ(info.drive, 'D');
      return ++calls < 3 ? CriticalAction::retry : CriticalAction::fail;
    });
    DosError e = with_critical_check('D', [&] { ++tries; return DosError::not_ready; });
    EXPECT_EQ(e, DosError::not_ready);
  }
  EXPECT_EQ(calls, 3);
  EXPECT_EQ(tries, 3);
  // Other errors never reach the handler.
  EXPECT_EQ(with_critical_check('D', [] { return DosError::file_not_found; }),
            DosError::file_not_found);
}

TEST(CriticalErrorDeathTest, AbortEndsTheProgram) {
  // The block runs in a child process, so the exit with code 3 ends that child and the test
  // program goes on.
  EXPECT_EXIT(
      {
        CriticalErrorScope scope([](const CriticalErrorInfo&) { return CriticalAction::abort; });
        (void)critical_error(CriticalErrorInfo{'B', DosError::not_ready});
      },
      ::testing::ExitedWithCode(3), "");
}

}  // namespace
}  // namespace vx::dos
