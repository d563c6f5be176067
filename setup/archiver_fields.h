#pragma once
// The twelve fields of an archiver definition in their fixed order (the order of the
// MORVAINE.INI keys, of the rows of the Archiver Support page and of the save), with what
// the setup program needs to know of each.

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

#include "config/dupe_config.h"

namespace vx::setup {

struct ArchiverField {
  std::string ArchiverDef::*member;
  std::string_view key;      // MORVAINE.INI key in the definition's section
  std::string_view label;    // label on the Archiver Support page
  int row;                   // row on that page
  int width;                 // cells of its field there
  int blank_run;             // spaces written over the value's place before it is drawn
  int max_chars;             // most characters its slot holds
};

inline constexpr int kArchiverFieldCount = 12;

inline constexpr std::array<ArchiverField, kArchiverFieldCount> kArchiverFields{{
    {&ArchiverDef::name, "name", "Name: ", 4, 20, 21, ARCHIVER_NAME_SIZE - 1},
    {&ArchiverDef::extension, "extension", "Extension: ", 5, 3, 5, ARCHIVER_EXTENSION_SIZE - 1},
    {&ArchiverDef::dearchiver, "dearchiver", "Dearchiver Executable: ", 6, 12, 15,
     ARCHIVER_PROGRAM_SIZE - 1},
    {&ArchiverDef::archiver, "archiver", "Archiver Executable: ", 7, 12, 15,
     ARCHIVER_PROGRAM_SIZE - 1},
    {&ArchiverDef::dearchivecommand, "dearchivecommand", "Dearchive Command: ", 8, 9, 10,
     ARCHIVER_COMMAND_SIZE - 1},
    {&ArchiverDef::archivecommand, "archivecommand", "Archive Command: ", 9, 9, 10,
     ARCHIVER_COMMAND_SIZE - 1},
    {&ArchiverDef::addcommentcommand, "addcommentcommand", "Add Comment Command: ", 10, 9, 10,
     ARCHIVER_COMMAND_SIZE - 1},
    {&ArchiverDef::deletefilecommand, "deletefilecommand", "Delete File Command: ", 11, 9, 10,
     ARCHIVER_COMMAND_SIZE - 1},
    {&ArchiverDef::dearchiveparms, "dearchiveparms", "Dearchive Parameters: ", 12, 14, 15,
     ARCHIVER_PARMS_SIZE - 1},
    {&ArchiverDef::archiveparms, "archiveparms", "Archive Parameters: ", 13, 14, 15,
     ARCHIVER_PARMS_SIZE - 1},
    {&ArchiverDef::addcommentparms, "addcommentparms", "Add Comment Parameters: ", 14, 14, 15,
     ARCHIVER_PARMS_SIZE - 1},
    {&ArchiverDef::deletefileparms, "deletefileparms", "Delete File Parameter: ", 15, 14, 15,
     ARCHIVER_PARMS_SIZE - 1},
}};

}  // namespace vx::setup
