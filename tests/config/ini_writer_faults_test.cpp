// The writers never lose MORVAINE.INI: whatever host call fails, and also when every call from
// some point on fails (as when the machine stops), the file afterwards is the old one or the
// new one, whole.

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "config/ini_writer.h"
#include "platform/host_calls.h"
#include "tests/config/ini_fixture.h"
#include "tests/support/faulty_host.h"

namespace vx {
namespace {

using test::crlf;
using test::Fault;
using test::FaultyHost;

class IniWriterFaults : public test::IniFixture {};

// run takes the DOS path of the INI file and returns 0 when the change was made and 1 when it
// failed.
struct Change {
  const char* name;
  std::function<int(const std::string&)> run;
};

// Each change runs once without faults to learn the new contents, then repeatedly with the fault
// moved one host call further, until a run ends before the fault is reached. By then each host
// call of that change has had its turn at failing.
TEST_F(IniWriterFaults, EveryFailedCallLeavesTheOldOrTheNewFile) {
  const std::string before =
      crlf({"[Morvaine]", "Version=2.10", "[Vextrel]", "Version=Vextrel 1.0",
            "Work=C:\\VEXTREL\\DUPEWORK", std::string(120, 'L'), "[ZIP]", "name=PKZIP"});
  const std::vector<Change> changes = {
      {"delete section", [](const std::string& p) { return ini_delete_values(p, "Vextrel", "*", "*"); }},
      {"delete values", [](const std::string& p) { return ini_delete_values(p, "ZIP", "name", "PK"); }},
      {"insert", [](const std::string& p) { return ini_insert_value(p, "Vextrel", "Archiver", "ARJ"); }},
      {"insert new section",
       [](const std::string& p) { return ini_insert_values(p, "ARJ", {{"name", "ARJ"}, {"x", "1"}}); }},
  };
  const std::string ini = dos("MORVAINE.INI");
  for (const Change& change : changes) {
    write_bytes("MORVAINE.INI", before);
    ASSERT_EQ(change.run(ini), 0) << change.name;
    const std::string after = read_bytes("MORVAINE.INI").value_or("");
    // Were both equal, the checks below could not tell the old file from the new one.
    ASSERT_NE(after, before) << change.name;

    // only_nth leaves the writer's clean-up calls working after the failure; nth_and_after makes
    // them fail too.
    for (Fault fault : {Fault::only_nth, Fault::nth_and_after}) {
      bool reached_the_end = false;
      for (int n = 1; n <= 200 && !reached_the_end; ++n) {
        // An interrupted run can leave its temporary file behind, and a leftover could change
        // which call is the nth.
        std::filesystem::remove(host("MORVAINE.IN~"));
        write_bytes("MORVAINE.INI", before);
        FaultyHost faulty(n, fault);
        int result;
        {
          // The faults cover the change alone: the scope ends before the file is read back.
          HostCallsScope scope(faulty);
          result = change.run(ini);
        }
        reached_the_end = !faulty.hit();
        const std::string label = std::string(change.name) +
                                  (fault == Fault::only_nth ? ", only call " : ", from call ") +
                                  std::to_string(n);
        const std::optional<std::string> now = read_bytes("MORVAINE.INI");
        ASSERT_TRUE(now.has_value()) << label << ": the INI file is gone";
        // A writer may get over a failed call and report success, but then the new contents must
        // be complete.
        if (result == 0) {
          EXPECT_EQ(*now, after) << label;
        } else {
          EXPECT_EQ(result, 1) << label;
          EXPECT_EQ(*now, before) << label << ": a failed writer changed the file";
        }
      }
      EXPECT_TRUE(reached_the_end) << change.name << ": more host calls than the test tries";
    }
  }
}

}  // namespace
}  // namespace vx
