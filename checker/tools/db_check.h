#pragma once
// vextrel-db check and lookup: what the store knows of files and of signatures, read
// through an open store and never written.
//
// Exit statuses of both, as vextrel-db returns them:
//   0  every file (every member, the signature) is known to the store
//   3  at least one is not
//   1  the store cannot be read
//   2  a file cannot be checked (missing, unreadable, on no mapped drive, a ZIP archive
//      without a central directory); the others are still reported

#include <string>
#include <vector>

#include "checker/database/dupe_db.h"

namespace vx::tools {

inline constexpr int DB_KNOWN = 0;
inline constexpr int DB_BROKEN = 1;
inline constexpr int DB_TROUBLE = 2;
inline constexpr int DB_NOT_KNOWN = 3;

// For each file: a name ending in ".ZIP" is read from its central directory and reported
// member by member ("CRC SIZE known|new ARCHIVE -> MEMBER"); any other file by its own
// signature ("CRC SIZE known|new FILE"), as the checker takes them (other archive types are
// plain files here: nothing is ever dearchived). A file is a DOS path or, when it begins
// with "/", a host path (mapped to its DOS form). An empty plain file has no signature the
// checker records: it is reported as "empty" and is not known. One line per signature on
// standard output, problems on standard error. Returns the status above; 1 wins over 2,
// 2 over 3.
int check_files(DupeDatabase& db, const std::vector<std::string>& files);

// The sizes stored under `crc_text` (hexadecimal) as "CRC: N sizes S1 S2 ...". With
// `size_text` (decimal), the signature is known only when one of them equals it.
int lookup_signature(DupeDatabase& db, const std::string& crc_text, const std::string* size_text);

}  // namespace vx::tools
