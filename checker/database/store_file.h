#pragma once
// Opening the store's files with the system's retrying shared open, and their names.

#include <string>
#include <string_view>

#include "platform/file_stream.h"

namespace vx {

inline constexpr int STORE_OPEN_TRIES = 1000;

// open_shared (checker/scan/shared_file.h) into a stream field: 'w' creates the file empty
// when it is missing and opens it for update, exclusive (not truncated); 'r' opens an
// existing file for reading, others may read but not write. Up to `tries` attempts, with the
// profile's pause between them. false when every attempt failed (at once for 'r' and a
// missing file).
[[nodiscard]] bool open_store_file(std::string_view path, char mode, FileStream& stream,
                                   int tries = STORE_OPEN_TRIES);

// base + ".IDX" and so on.
std::string store_file_name(std::string_view base, std::string_view extension);
// The rebuild temporary "TEMPHASH.~~~" in the directory of the base name, so that it lies on
// the store's drive and file system and can replace a file of the store atomically.
std::string temp_hash_name(std::string_view base);

}  // namespace vx
