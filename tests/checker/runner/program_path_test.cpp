/*
 * Checks how parse_path takes a DOS path apart into drive, directory, name and extension,
 * completes it to a full path and describes it with flags. Relative texts depend on the current
 * directory, so the fixture builds a small tree and moves to C:\PCB\UPLOAD first. On success the
 * result is a positive flag word; on failure it is one of the PATH_ codes and the full path is
 * empty.
 */
#include "checker/runner/program_path.h"

#include <sys/stat.h>

#include <string>

#include "tests/checker/runner/runner_fixture.h"

namespace vx::runner {
namespace {

class ParsePathTest : public RunnerTest {
 protected:
  ParsePathTest() {
    write_file("C:\\PCB\\UPLOAD\\NEWFILE.ZIP", "zip");
    write_file("C:\\DOS\\LONGFILE.TXT", "t");
    make_dir("C:\\RO");
    // Taking away the write permission on the host is what makes C:\RO a read-only directory in
    // DOS terms: attribute 0x10 for a directory plus 0x01 for read-only, seen as 0x1100 in the
    // flags.
    chmod(host_path("C:\\RO").c_str(), 0555);
    EXPECT_EQ(change_directory("C:\\PCB\\UPLOAD"), DosError::ok);
  }
};

// The attribute byte of what was found sits in the high byte of the flags; 0x1000 in the table
// below is likewise the directory attribute 0x10.
constexpr int kArchive = 0x2000;   // attribute byte 0x20 shifted left by 8

TEST_F(ParsePathTest, FlagsPiecesAndFullPath) {
  struct Case {
    std::string text;
    PathMode mode;
    int flags;
    std::string full;
  };
  const int named = PF_NAME | PF_EXTENSION;
  const std::string up = "C:\\PCB\\UPLOAD\\";
  // The fourth row goes two levels up from C:\PCB\UPLOAD to the root, then cuts LONGFILENAME.TXTX
  // to LONGFILE.TXT, which exists and so counts as found. The mode matters for C:\PCB: a directory
  // search appends the backslash and reports the attribute, while a program search takes PCB as a
  // name and does not report it as found. Letters keep the case they were typed in.
  const Case cases[] = {
      {"C:\\PCB\\UPLOAD\\NEWFILE.ZIP", PathMode::program_search,
       PF_DRIVE | PF_DIRECTORY | named | PF_FOUND | kArchive, up + "NEWFILE.ZIP"},
      {"  newfile.zip", PathMode::program_search, named | PF_FOUND | kArchive, up + "newfile.zip"},
      {"MISSING.EXE", PathMode::program_search, named, up + "MISSING.EXE"},
      {"..\\..\\DOS\\LONGFILENAME.TXTX", PathMode::program_search,
       PF_DIRECTORY | named | PF_FOUND | kArchive, "C:\\DOS\\LONGFILE.TXT"},
      {"C:/DOS/longfile.txt", PathMode::program_search,
       PF_DRIVE | PF_DIRECTORY | named | PF_FOUND | kArchive, "C:\\DOS\\longfile.txt"},
      {"*.EXE", PathMode::program_search, PF_WILDCARDS | named, up + "*.EXE"},
      {"A?", PathMode::program_search, PF_WILDCARDS | PF_NAME, up + "A?"},
      {"..", PathMode::directory_search, PF_DIRECTORY | 0x1000, "C:\\PCB\\"},
      {"...", PathMode::directory_search, PF_DIRECTORY | 0x1000, "C:\\"},
      {".", PathMode::directory_search, PF_DIRECTORY | 0x1000, up},
      {"C:\\PCB", PathMode::directory_search, PF_DRIVE | PF_DIRECTORY | 0x1000, "C:\\PCB\\"},
      {"\\PCB", PathMode::directory_search, PF_DIRECTORY | 0x1000, "C:\\PCB\\"},
      {"C:\\PCB", PathMode::program_search, PF_DRIVE | PF_DIRECTORY | PF_NAME, "C:\\PCB"},
      {"C:\\PCB\\", PathMode::directory_search, PF_DRIVE | PF_DIRECTORY | 0x1000, "C:\\PCB\\"},
      {"C:\\RO\\", PathMode::directory_search, PF_DRIVE | PF_DIRECTORY | 0x1100, "C:\\RO\\"},
      {"C:\\RO", PathMode::directory_search, PF_DRIVE | PF_DIRECTORY | 0x1100, "C:\\RO\\"},
      {"C:\\", PathMode::directory_search, PF_DRIVE | PF_DIRECTORY | 0x1000, "C:\\"},
      {"c:", PathMode::directory_search, PF_DRIVE | 0x1000 | 0x0000, "C:\\PCB\\UPLOAD\\"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PathPieces pieces;
    std::string full;
    int flags = parse_path(c.text, c.mode, pieces, full);
    EXPECT_EQ(flags, c.flags) << std::hex << flags;
    EXPECT_EQ(full, c.full);
    // The pieces must join up to exactly the full path, also where a name was cut or a relative
    // directory was resolved.
    EXPECT_EQ(full, pieces.drive + pieces.directory + pieces.name + pieces.extension);
  }
}

TEST_F(ParsePathTest, PiecesKeepTheirLimits) {
  PathPieces pieces;
  std::string full;
  // Overlong parts are cut, not refused: the name to eight characters, the extension to four with
  // its dot.
  ASSERT_GT(parse_path("C:\\DOS\\ABCDEFGHIJK.LMNOP", PathMode::program_search, pieces, full), 0);
  EXPECT_EQ(pieces.drive, "C:");
  EXPECT_EQ(pieces.directory, "\\DOS\\");
  EXPECT_EQ(pieces.name, "ABCDEFGH");
  EXPECT_EQ(pieces.extension, ".LMN");
}

TEST_F(ParsePathTest, EveryErrorCode) {
  map_missing_drive('D');
  std::string long_dir = "C:\\" + std::string(60, 'A') + "\\" + "BBBBB\\X.EXE";   // 66 + "\"
  struct Case {
    std::string text;
    PathMode mode;
    int expected;
  };
  // Q: is not mapped at all, while D: is mapped but not ready, and the two give different codes.
  // D: fails the same way with a directory, without one and as a bare root.
  const Case cases[] = {
      {"Q:X.EXE", PathMode::program_search, PATH_NO_CURRENT_DIRECTORY},   // not mapped
      {"C:\\NOPE\\X.EXE", PathMode::program_search, PATH_BAD_DIRECTORY},
      {"NOPE\\", PathMode::directory_search, PATH_BAD_DIRECTORY},
      {"..X", PathMode::program_search, PATH_BAD_NAME},
      {"1:\\X.EXE", PathMode::program_search, PATH_BAD_DRIVE},
      {long_dir, PathMode::program_search, PATH_TOO_LONG},
      {"D:\\UNZIP.EXE", PathMode::program_search, PATH_CRITICAL_ERROR},
      {"D:UNZIP.EXE", PathMode::program_search, PATH_CRITICAL_ERROR},
      {"D:\\", PathMode::directory_search, PATH_CRITICAL_ERROR},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PathPieces pieces;
    // The old content shows that a failure clears the result instead of leaving it untouched.
    std::string full = "was here";
    EXPECT_EQ(parse_path(c.text, c.mode, pieces, full), c.expected);
    EXPECT_EQ(full, "");
  }
}

TEST_F(ParsePathTest, NotReadyDriveNeverPromptsAndRestoresTheHandler) {
  map_missing_drive('A');
  dos::FarPtr before = dos::get_vector(dos::machine().memory(), dos::kVectorCriticalError);
  ::testing::internal::CaptureStderr();
  // Looking at a drive that is not ready raises a critical error. parse_path has to answer it
  // without the machine's prompt and then leave the vector as it was saved above.
  PathPieces pieces;
  std::string full;
  int flags = parse_path("A:\\PKUNZIP.EXE", PathMode::program_search, pieces, full);
  std::string shown = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(flags, PATH_CRITICAL_ERROR);
  EXPECT_EQ(shown, "");
  EXPECT_EQ(dos::get_vector(dos::machine().memory(), dos::kVectorCriticalError), before);
  // Outside the analysis the machine's own handler is back: it prompts.
  ::testing::internal::CaptureStderr();
  (void)dos::critical_error(dos::CriticalErrorInfo{'A', DosError::not_ready});
  EXPECT_NE(::testing::internal::GetCapturedStderr().find("Abort, Retry, Fail?"), std::string::npos);
}

TEST_F(ParsePathTest, TextAndResultMayShareStorage) {
  std::string path = "newfile.zip";
  PathPieces pieces;
  // One string is both the text and the result, so the parser must not clear or fill the result
  // while it still needs the text.
  EXPECT_GT(parse_path(path, PathMode::program_search, pieces, path), 0);
  EXPECT_EQ(path, "C:\\PCB\\UPLOAD\\newfile.zip");
}

}  // namespace
}  // namespace vx::runner
