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
//
// A binary stream can instead hold its changes (hold_changes): then it keeps the file's blocks
// in memory as they are read and writes no changed byte back until it is flushed, synced or
// closed, or its memory limit forces it; a hook runs before every such write-back, so that a
// caller can put a journal on disk before the file changes.

#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <functional>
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

// How a stream in held mode (FileStream::hold_changes) treats its changes. Set the fields by
// name: a braced {hook, {}} would make the limit 0.
struct HeldChanges {
  // Called before the stream writes any changed byte back to its file, whatever the reason
  // (flush, sync, close, or a write-back forced by the memory limit), exactly once per
  // write-back, and not at all when nothing is changed. When it returns false nothing is
  // written: the operation fails with write_fault and the stream is failed (error()); the
  // changes stay held, and the next write-back calls it again. It must not use this stream.
  std::function<bool()> before_write_back;
  // Bytes of file content the stream may keep in memory (clean and changed blocks together).
  // When a load would pass it, the stream writes every change back (after before_write_back)
  // and drops blocks until it is under half of it. The block in use is always kept, so a
  // limit below one block (4 KiB) means a write-back at every block loaded.
  std::size_t memory_limit = std::size_t{64} << 20;
};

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

  // Switches an open binary stream to held mode; any buffered change is first written back as
  // the stream would otherwise. From then on every block read stays in memory (up to the
  // limit) and every change is kept in memory until flush(), sync(), close() or the limit
  // forces it out; reads see the changes. Returns false, and changes nothing, for a text or
  // append stream or a closed one; false (and the stream failed) when the first write-back
  // or the host's report of the file's size fails. On a stream already held it replaces the
  // policy and keeps what is held. There is no way back short of closing.
  //
  //  - The stream reads the file in 4 KiB blocks, each with one pread when first touched; a
  //    stream that reads on from the blocks it just read gets up to 16 blocks per read (one
  //    preadv straight into the blocks' memory). A write that covers every byte the file has
  //    on disk in a block, or lands past the file's end on disk, reads nothing; a partial
  //    write inside the file reads its block.
  //  - A write-back (before_write_back first) writes every changed byte in file order, so a
  //    growing file grows front to back, and adjacent changed blocks go out as one write of
  //    up to 1 MiB (a pwritev straight out of the blocks; a pwrite for one block), from the
  //    first changed byte of the first to the last of the last. The unchanged bytes between
  //    changes in such a stretch are written too, as they are.
  //  - A write-back the host refuses leaves the stream failed (last_error() says why:
  //    disk_full, write_fault, ...). The bytes of a refused write are then unknown: they
  //    may be in the file, partly or not at all, and their blocks are dropped, so later
  //    reads see what the file holds. Every other run is still written.
  //  - size() counts held bytes beyond the file's end; a seek past the end and a write
  //    there leave a gap that reads as zeros, before and after the write-back. seek, tell,
  //    read, write, getc and gets behave as in the default mode.
  //  - Blocks live in slabs of 2 MiB (huge pages asked for where a slab will likely fill);
  //    a read or write that needs a block for which no memory can be had fails, and the
  //    stream is failed with insufficient_memory. The limit still counts held bytes only.
  //  - Held mode assumes no other open changes the file meanwhile (open it deny_write or
  //    exclusive): what it holds is not read again.
  bool hold_changes(HeldChanges policy);
  // In held mode: calls visit(offset, bytes, n) once for every block that holds a change not
  // yet written back, in no particular order. `offset` is the block's place in the file (a
  // multiple of 4096) and bytes[0, n) its content as the write-back will leave it there (n at
  // most 4096; what lies past n in that 4 KiB and before the file's end reads as zeros). The
  // bytes stay valid until the stream is next used. Returns the file's length once every
  // change is written back. Reads, loads and writes nothing, and asks the host nothing, so the
  // stream's own before_write_back may call it (the one use of the stream the hook may make).
  // -1, with no call, for a stream that does not hold its changes or is closed.
  std::int64_t held_changes(
      const std::function<void(std::int64_t offset, const unsigned char* bytes, std::size_t n)>& visit) const;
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
