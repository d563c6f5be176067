// Finding a dearchiver to start directly on the host: host paths, DOS paths, and bare names
// along PATH and then in the helper directory.
#include "platform/host_program.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/temp_drive.h"

namespace vx::test {
namespace {

class HostProgram : public TempDrive {
 protected:
  void SetUp() override {
    program("C:\\BIN\\ARJ.EXE");
    program("C:\\MINE\\ARJ.EXE");
    program("C:\\HELPERS\\ARJ.EXE");
    program("C:\\HELPERS\\RAR.EXE");
    program("C:\\BIN\\unar");
    write_file("C:\\BIN\\TEXT.EXE", "not executable");
    make_dir("C:\\BIN\\DIR.EXE");
    ASSERT_EQ(chmod(host_path("C:\\BIN\\DIR.EXE").c_str(), 0755), 0);
    program("C:\\NODE1\\LHA.EXE");   // in the current directory
    make_dir("C:\\NODE1");
    ASSERT_EQ(change_directory("C:\\NODE1"), DosError::ok);   // the host's follows
  }
  void program(const std::string& dos_path) const {
    write_file(dos_path, "#!/bin/sh\nexit 0\n");
    EXPECT_EQ(chmod(host_path(dos_path).c_str(), 0755), 0);
  }
  std::optional<std::string> find(std::string_view name, const std::string& path_list) const {
    return find_host_program(name, path_list.c_str(), host_path("C:\\HELPERS"));
  }
};

TEST_F(HostProgram, NamesPathsAndTheirOrder) {
  const std::string bin = host_path("C:\\BIN");
  const std::string mine = host_path("C:\\MINE");
  const struct {
    std::string name;
    std::string path_list;
    std::string found;   // "" for none
  } cases[] = {
      {"ARJ.EXE", bin + ":" + mine, host_path("C:\\BIN\\ARJ.EXE")},      // PATH in order
      {"ARJ.EXE", mine + ":" + bin, host_path("C:\\MINE\\ARJ.EXE")},
      {"ARJ.EXE", "/no/such/dir:" + mine, host_path("C:\\MINE\\ARJ.EXE")},
      {"ARJ.EXE", "", host_path("C:\\HELPERS\\ARJ.EXE")},               // after PATH's own
      {"RAR.EXE", bin, host_path("C:\\HELPERS\\RAR.EXE")},
      {"unar", bin, host_path("C:\\BIN\\unar")},                         // a host program
      {"arj.exe", bin, ""},                                             // as written
      {"TEXT.EXE", bin, ""},                                            // not executable
      {"DIR.EXE", bin, ""},                                             // a directory
      {"LHA.EXE", "", ""},                                              // current directory
      {"LHA.EXE", ":.:NODE1", ""},                                      // nor relative entries
      {host_path("C:\\MINE\\ARJ.EXE"), "", host_path("C:\\MINE\\ARJ.EXE")},   // a host path
      {host_path("C:\\BIN\\TEXT.EXE"), "", ""},
      {"C:\\MINE\\ARJ.EXE", "", host_path("C:\\MINE\\ARJ.EXE")},       // a DOS path
      {"c:\\mine\\arj.exe", "", host_path("C:\\MINE\\ARJ.EXE")},       // without regard to case
      {"C:LHA.EXE", "", host_path("C:\\NODE1\\LHA.EXE")},              // named with its drive
      {"..\\BIN\\ARJ.EXE", "", host_path("C:\\BIN\\ARJ.EXE")},
      {"Q:\\ARJ.EXE", bin, ""},                                         // an unmapped drive
      {"", bin, ""},
  };
  for (const auto& c : cases) {
    const std::optional<std::string> found = find(c.name, c.path_list);
    EXPECT_EQ(found.value_or(""), c.found) << c.name << " PATH=" << c.path_list;
  }
}

TEST_F(HostProgram, WithoutPathOrHelpersABareNameIsNotFound) {
  EXPECT_EQ(find_host_program("ARJ.EXE", nullptr, host_path("C:\\HELPERS")).value_or(""),
            host_path("C:\\HELPERS\\ARJ.EXE"));
  EXPECT_FALSE(find_host_program("ARJ.EXE", nullptr, "").has_value());
}

}  // namespace
}  // namespace vx::test
