/*
 * Opens a store file through the shared open and derives file names from the store's base name.
 */
#include "checker/database/store_file.h"

#include "checker/scan/shared_file.h"

namespace vx {

bool open_store_file(std::string_view path, char mode, FileStream& stream, int tries) {
  stream = open_shared(path, mode, tries);
  return stream.is_open();
}

std::string store_file_name(std::string_view base, std::string_view extension) {
  std::string name(base);
  name += extension;
  return name;
}

std::string temp_hash_name(std::string_view base) {
  // C:\DB\DUPE gives C:\DB\TEMPHASH.~~~; a base without a separator gives the bare name.
  const std::size_t cut = base.find_last_of("\\/:");
  std::string name(cut == std::string_view::npos ? std::string_view{} : base.substr(0, cut + 1));
  name += "TEMPHASH.~~~";
  return name;
}

}  // namespace vx
