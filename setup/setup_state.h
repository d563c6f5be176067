#pragma once
// The navigation state of the setup program, kept beside the configuration it edits.

#include <string>

namespace vx::setup {

inline constexpr int kPageCount = 4;
inline constexpr int kPageArchivers = 1, kPageExtensions = 2, kPageDatabase = 3,
                     kPageUpload = 4;

struct SetupState {
  std::string ini_path;      // MORVAINE.INI from the command line, or in program_dir
  std::string program_dir;   // the board directory the program was started through ("C:\" and
                             // its path); in tests the current directory of the current drive
  int page = 0;              // 0 a menu; 1 Archiver Support, 2 Executable Extensions,
                             // 3 Database Build, 4 Upload Processing
  int page_count = kPageCount;
  int field = 1;             // current field of the page, from 1
  int selection = 1;         // highlighted menu item; page 1 shows definition `selection`
  bool archive_menu = false; // page 0 shows the archive menu (set) or the main menu
};

}  // namespace vx::setup
