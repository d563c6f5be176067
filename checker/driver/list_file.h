#pragma once
// The list file of "-l": one directory path per line, lines ended by CR LF or LF. Trailing
// line feeds, carriage returns and blanks are cut; a line that is then empty is skipped by
// the caller. A line longer than kProfile.list_line_max characters is never cut into pieces
// (each piece would be walked as a path of its own): it is read whole and marked too long,
// and the caller passes it over.

#include <string>

#include "platform/file_stream.h"

namespace vx {

struct ListLine {
  std::string text;       // the line, trimmed; for a long line at most its first 1024 bytes
  bool too_long = false;  // longer than kProfile.list_line_max after trimming
};

// Reads the next physical line of `list`. Returns false at the end of the file.
bool read_list_line(FileStream& list, ListLine& line);

}  // namespace vx
