#include "checker/driver/program_text.h"

#include "checker/profile.h"

namespace vx {

const std::string& program_banner() {
  static const std::string banner = "Morvaine Duplicate Monitor 1.05 (" +
                                    std::string(kProfile.name) +
                                    ") Copyright (c) 1996 Morvaine Software";
  return banner;
}

std::vector<std::string> usage_text_pieces() {
  return {
      "\r\n" + program_banner(),
      "\r\n\nUsage:",
      "\r\n  VEXTREL {[path] [-lListPath] [-aFile] [-fFile] [-dDirectory]} [workdir]",
      "\r\n\nonly one of the parameters in {} may be used at a time",
      "\r\n\npath is the path (including subdirectories) to add to the database",
      "\r\n  i.e. C:\\",
      "\r\n\nListPath is the path of a file which contains a list of directories",
      "\r\n  to add to the database",
      "\r\n  i.e. VEXTREL.LST",
      "\r\n\nFile is the filename of a file to check/add to the database",
      "\r\n  -f records the file only if it is an internally recognized archive",
      "\r\n  -a check for internally and externally recognized archives, then",
      "\r\n  processes the file standalone if not an archive",
      "\r\n\nDirectory is a path which contains a set of files to be checked",
      "\r\n\nworkdir is the empty directory which Vextrel can use for temporary files",
      "\r\n",
  };
}

}  // namespace vx
