#pragma once
// Buffered file streams with DOS sharing modes and DOS text translation.
//
// Sharing: every open names the access it wants and what it denies to other opens. Two opens
// conflict as under DOS file sharing: an open fails with sharing_violation when it wants an
// access that an existing open denies, or denies an access that an existing open has. Opens
// in one process conflict exactly like opens in two processes; the locks belong to the open
// file and go when it is closed (or the process ends).
//
// Only regular files are opened: a FIFO, device, socket or directory fails at once with
// access_denied and never blocks.
//
// Text streams translate like DOS: writing "\n" puts "\r\n" on disk (so a written "\r\n"
// becomes "\r\r\n"); reading turns "\r\n" into "\n", and a Ctrl-Z (0x1A) ends the file.
// Binary streams pass bytes unchanged.
//
// The buffer stays valid across a seek that lands inside it, so code that seeks often and
// reads or writes a few bytes at a time costs no system call per operation.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "platform/dos_error.h"

namespace vx {

enum class OpenMode {
  read,        // existing file, read only                         (fopen "r")
  update,      // existing file, read and write, not truncated      (fopen "r+")
  create,      // created or truncated, read and write              (fopen "w+")
  create_new,  // created, fails with file_exists if it exists; read and write
  append,      // created if missing; every write goes to the end   (fopen "a")
};

enum class Share {
  deny_none,        // others may read and write
  deny_write,       // others may read, not write
  deny_read_write,  // others may neither read nor write (exclusive)
};

enum class Translation { binary, text };

enum class Whence { set, current, end };

class FileStream {
 public:
  FileStream();
  ~FileStream();   // closes
  FileStream(FileStream&&) noexcept;
  FileStream& operator=(FileStream&&) noexcept;
  FileStream(const FileStream&) = delete;
  FileStream& operator=(const FileStream&) = delete;

  // Opens a DOS path. Errors: those of to_host (platform/drive_map.h), file_not_found,
  // access_denied (read-only file opened for writing, not a regular file, no permission),
  // sharing_violation, file_exists (create_new).
  [[nodiscard]] DosError open(std::string_view dos_path, OpenMode mode, Share share,
                              Translation translation = Translation::binary);
  bool is_open() const;
  // Flushes and closes; the sharing locks go. Reports a failed flush as write_fault.
  DosError close();

  // Reads up to n bytes (after translation); fewer at the end of the file or on an error.
  // A stream opened with OpenMode::append is write-only: reading it fails (error()).
  std::size_t read(void* buffer, std::size_t n);
  // Writes n bytes (before translation); returns how many were accepted.
  std::size_t write(const void* buffer, std::size_t n);
  std::size_t write(std::string_view text) { return write(text.data(), text.size()); }
  int getc();                                       // next byte, or -1 at the end
  // As fgets: reads up to max_chars characters, stopping after a "\n" (which is kept); a
  // caller that imitates fgets(buffer, N) passes N - 1. Returns false when nothing could be
  // read (also when max_chars is 0).
  bool gets(std::string& line, std::size_t max_chars);
  int printf(const char* format, ...) __attribute__((format(printf, 2, 3)));
  int vprintf(const char* format, std::va_list args);

  // Returns false when the position is invalid or the host refuses it.
  bool seek(std::int64_t offset, Whence whence = Whence::set);
  std::int64_t tell() const;                        // position in the file's bytes
  std::int64_t size();                              // current length of the file in bytes
  bool flush();
  bool sync();                                      // flush and make durable (fsync)
  bool eof() const;                                 // a read hit the end
  bool error() const;                               // a read or write failed
  // Why the last failing operation failed (disk_full, write_fault, read_fault, ...);
  // ok while nothing has failed.
  DosError last_error() const;

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace vx
