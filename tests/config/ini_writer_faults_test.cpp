// The writers never lose MORVAINE.INI: whatever host call fails, and also when every call from
// some point on fails (as when the machine stops), the file afterwards is the old one or the
// new one, whole.

#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>

#include "config/ini_writer.h"
#include "platform/host_calls.h"
#include "tests/config/ini_fixture.h"

namespace vx {
namespace {

using test::crlf;

enum class Fault { only_nth, nth_and_after };

// Fails the Nth host call that reads, writes or changes a file (or every one from the Nth
// on), with the error the host would give.
class FaultyHost : public ForwardingHostCalls {
 public:
  FaultyHost(int n, Fault fault) : ForwardingHostCalls(posix_host()), n_(n), fault_(fault) {}
  bool hit() const { return hit_; }

  int open(const char* p, int f, mode_t m) override {
    return fails(EIO) ? -1 : inner().open(p, f, m);
  }
  int close(int fd) override {
    const int result = inner().close(fd);   // the descriptor goes whatever is reported
    return fails(EIO) ? -1 : result;
  }
  ssize_t read(int fd, void* b, size_t n) override { return fails(EIO) ? -1 : inner().read(fd, b, n); }
  ssize_t write(int fd, const void* b, size_t n) override {
    return fails(ENOSPC) ? -1 : inner().write(fd, b, n);
  }
  ssize_t pread(int fd, void* b, size_t n, off_t o) override {
    return fails(EIO) ? -1 : inner().pread(fd, b, n, o);
  }
  ssize_t pwrite(int fd, const void* b, size_t n, off_t o) override {
    return fails(ENOSPC) ? -1 : inner().pwrite(fd, b, n, o);
  }
  int fsync(int fd) override { return fails(EIO) ? -1 : inner().fsync(fd); }
  int ftruncate(int fd, off_t l) override { return fails(EIO) ? -1 : inner().ftruncate(fd, l); }
  int unlink(const char* p) override { return fails(EIO) ? -1 : inner().unlink(p); }
  int rename(const char* f, const char* t) override {
    return fails(EIO) ? -1 : inner().rename(f, t);
  }
  int link(const char* f, const char* t) override { return fails(EIO) ? -1 : inner().link(f, t); }

 private:
  bool fails(int error) {
    ++count_;
    const bool now = fault_ == Fault::only_nth ? count_ == n_ : count_ >= n_;
    if (now) {
      hit_ = true;
      errno = error;
    }
    return now;
  }
  int n_;
  Fault fault_;
  int count_ = 0;
  bool hit_ = false;
};

class IniWriterFaults : public test::IniFixture {};

struct Change {
  const char* name;
  std::function<int(const std::string&)> run;
};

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
    ASSERT_NE(after, before) << change.name;

    for (Fault fault : {Fault::only_nth, Fault::nth_and_after}) {
      bool reached_the_end = false;
      for (int n = 1; n <= 200 && !reached_the_end; ++n) {
        std::filesystem::remove(host("MORVAINE.IN~"));
        write_bytes("MORVAINE.INI", before);
        FaultyHost faulty(n, fault);
        int result;
        {
          HostCallsScope scope(faulty);
          result = change.run(ini);
        }
        reached_the_end = !faulty.hit();
        const std::string label = std::string(change.name) +
                                  (fault == Fault::only_nth ? ", only call " : ", from call ") +
                                  std::to_string(n);
        const std::optional<std::string> now = read_bytes("MORVAINE.INI");
        ASSERT_TRUE(now.has_value()) << label << ": the INI file is gone";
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
