// Buffered file streams: one window of the file in memory, kept across seeks that land in it,
// written back only when the stream moves out of it, flushes or closes. Every transfer uses
// pread/pwrite at the stream's own position, so a seek is never a system call.
#include "platform/file_stream.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/drive_state.h"
#include "platform/errno_map.h"
#include "platform/host_calls.h"
#include "platform/share_lock.h"

namespace vx {
namespace {

constexpr std::size_t kBufferSize = 16 * 1024;
constexpr std::int64_t kAlignment = 4096;
constexpr unsigned char kCtrlZ = 0x1A;

}  // namespace

struct FileStream::Impl {
  int fd = -1;
  bool readable = false;
  bool writable = false;
  bool append = false;
  bool text = false;
  bool at_eof = false;
  bool failed = false;
  DosError last = DosError::ok;

  std::int64_t pos = 0;           // the stream's position in the file's bytes
  std::vector<unsigned char> buffer = std::vector<unsigned char>(kBufferSize);
  std::int64_t window = 0;        // file offset of buffer[0]
  std::size_t valid = 0;          // bytes of the buffer that hold the file's current content
  std::size_t dirty_begin = 0;    // [dirty_begin, dirty_end) differs from the file
  std::size_t dirty_end = 0;

  void fail(DosError error) {
    failed = true;
    last = error;
  }

  bool in_window(std::int64_t at) const {
    return at >= window && at < window + static_cast<std::int64_t>(valid);
  }

  bool write_all(const unsigned char* data, std::size_t n, std::int64_t at) {
    while (n > 0) {
      ssize_t done = host().pwrite(fd, data, n, at);
      if (done < 0 && errno == EINTR) continue;
      if (done <= 0) {
        fail(done < 0 ? dos_error_from_errno(errno, DosError::write_fault) : DosError::write_fault);
        return false;
      }
      data += done;
      n -= static_cast<std::size_t>(done);
      at += done;
    }
    return true;
  }

  // Reads as much as possible up to n bytes at `at`; -1 on a host failure.
  ssize_t read_some(unsigned char* data, std::size_t n, std::int64_t at) {
    std::size_t got = 0;
    while (got < n) {
      ssize_t done = host().pread(fd, data + got, n - got, at + static_cast<std::int64_t>(got));
      if (done < 0 && errno == EINTR) continue;
      if (done < 0) {
        fail(dos_error_from_errno(errno, DosError::read_fault));
        return -1;
      }
      if (done == 0) break;
      got += static_cast<std::size_t>(done);
    }
    return static_cast<ssize_t>(got);
  }

  bool flush_window() {
    if (dirty_end <= dirty_begin) return true;
    bool ok = write_all(buffer.data() + dirty_begin, dirty_end - dirty_begin,
                        window + static_cast<std::int64_t>(dirty_begin));
    dirty_begin = dirty_end = 0;
    if (!ok) valid = 0;   // what the buffer holds is no longer what the file holds
    return ok;
  }

  // Moves the window so that it starts at or before `at`; false on a host failure.
  bool load_window(std::int64_t at) {
    if (!flush_window()) return false;
    window = at - at % kAlignment;
    valid = 0;
    ssize_t got = read_some(buffer.data(), buffer.size(), window);
    if (got < 0) return false;
    valid = static_cast<std::size_t>(got);
    return true;
  }

  // Next raw byte, or -1 at the end of the file or on a failure.
  int raw_get() {
    if (!in_window(pos) && (!load_window(pos) || !in_window(pos))) return -1;
    return buffer[static_cast<std::size_t>(pos++ - window)];
  }

  std::size_t raw_read(unsigned char* out, std::size_t n) {
    std::size_t done = 0;
    while (done < n) {
      if (in_window(pos)) {
        std::size_t offset = static_cast<std::size_t>(pos - window);
        std::size_t k = std::min(n - done, valid - offset);
        std::memcpy(out + done, buffer.data() + offset, k);
        done += k;
        pos += static_cast<std::int64_t>(k);
        continue;
      }
      if (n - done >= buffer.size()) {
        // A large read goes straight to the caller's memory.
        if (!flush_window()) return done;
        std::size_t want = n - done;
        ssize_t got = read_some(out + done, want, pos);
        if (got < 0) return done;
        done += static_cast<std::size_t>(got);
        pos += got;
        if (static_cast<std::size_t>(got) < want) at_eof = true;
        return done;
      }
      if (!load_window(pos)) return done;
      if (!in_window(pos)) {
        at_eof = true;
        return done;
      }
    }
    return done;
  }

  bool raw_write(const unsigned char* data, std::size_t n) {
    while (n > 0) {
      bool writable_here = pos >= window && pos <= window + static_cast<std::int64_t>(valid) &&
                           pos < window + static_cast<std::int64_t>(buffer.size());
      if (!writable_here) {
        if (n >= buffer.size()) {
          if (!flush_window()) return false;
          std::int64_t end = pos + static_cast<std::int64_t>(n);
          if (end > window && pos < window + static_cast<std::int64_t>(valid)) valid = 0;
          if (!write_all(data, n, pos)) return false;
          pos = end;
          return true;
        }
        if (!load_window(pos)) return false;
        if (pos > window + static_cast<std::int64_t>(valid)) {
          // Past the end of the file: the window starts empty where the write goes.
          window = pos;
          valid = 0;
        }
        continue;
      }
      std::size_t offset = static_cast<std::size_t>(pos - window);
      std::size_t k = std::min(n, buffer.size() - offset);
      std::memcpy(buffer.data() + offset, data, k);
      if (dirty_end <= dirty_begin) {
        dirty_begin = offset;
        dirty_end = offset + k;
      } else {
        dirty_begin = std::min(dirty_begin, offset);
        dirty_end = std::max(dirty_end, offset + k);
      }
      valid = std::max(valid, offset + k);
      data += k;
      n -= k;
      pos += static_cast<std::int64_t>(k);
    }
    return true;
  }

  std::int64_t current_size() {
    struct stat st;
    std::int64_t size = 0;
    if (host().fstat(fd, &st) == 0) {
      size = st.st_size;
    } else {
      fail(dos_error_from_errno(errno, DosError::read_fault));
    }
    if (dirty_end > dirty_begin) size = std::max(size, window + static_cast<std::int64_t>(valid));
    return size;
  }
};

FileStream::FileStream() = default;
FileStream::~FileStream() {
  if (is_open()) (void)close();
}
FileStream::FileStream(FileStream&&) noexcept = default;
FileStream& FileStream::operator=(FileStream&& other) noexcept {
  if (this != &other) {
    if (is_open()) (void)close();
    impl_ = std::move(other.impl_);
  }
  return *this;
}

bool FileStream::is_open() const { return impl_ != nullptr && impl_->fd >= 0; }

DosError FileStream::open(std::string_view dos_path, OpenMode mode, Share share,
                          Translation translation) {
  if (is_open()) (void)close();
  impl_.reset();

  bool creates = mode == OpenMode::create || mode == OpenMode::create_new ||
                 mode == OpenMode::append;
  DosPath path;
  if (DosError error = split_dos_path(dos_path, path); error != DosError::ok) return error;
  if (path.components.empty()) return DosError::access_denied;   // a drive's root
  std::string host_path;
  if (DosError error =
          resolve_host_path(path, creates ? Resolve::for_create : Resolve::existing, host_path);
      error != DosError::ok) {
    return error;
  }

  bool writes = mode != OpenMode::read;
  struct stat st;
  if (host().stat(host_path.c_str(), &st) == 0) {
    // Refused before opening, so that no device or FIFO is ever opened at all.
    if (!S_ISREG(st.st_mode)) return DosError::access_denied;
    if (mode == OpenMode::create_new) return DosError::file_exists;
    if (writes && (st.st_mode & S_IWUSR) == 0) return DosError::access_denied;
  }

  int flags = (writes ? O_RDWR : O_RDONLY) | O_NONBLOCK | O_NOCTTY;
  if (creates) flags |= O_CREAT;
  if (mode == OpenMode::create_new) flags |= O_EXCL;
  int fd = host().open(host_path.c_str(), flags, 0666);
  if (fd < 0) {
    int error_number = errno;
    if (error_number == EEXIST && mode == OpenMode::create_new) return DosError::file_exists;
    return dos_error_from_errno(error_number);
  }
  auto refuse = [fd](DosError error) {
    host().close(fd);
    return error;
  };
  // The name may have changed between the stat and the open: check what was opened.
  if (host().fstat(fd, &st) != 0) return refuse(dos_error_from_errno(errno));
  if (!S_ISREG(st.st_mode)) return refuse(DosError::access_denied);
  if (writes && (st.st_mode & S_IWUSR) == 0) return refuse(DosError::access_denied);

  bool reads = mode != OpenMode::append;
  if (DosError error = acquire_share_locks(fd, reads, writes, share); error != DosError::ok) {
    return refuse(error);
  }
  // Truncation waits until the sharing check has passed: a refused open must not have
  // emptied a file that another open holds.
  if (mode == OpenMode::create && st.st_size != 0 && host().ftruncate(fd, 0) != 0) {
    return refuse(dos_error_from_errno(errno, DosError::write_fault));
  }

  impl_ = std::make_unique<Impl>();
  impl_->fd = fd;
  impl_->readable = reads;
  impl_->writable = writes;
  impl_->append = mode == OpenMode::append;
  impl_->text = translation == Translation::text;
  if (impl_->append) impl_->pos = impl_->current_size();
  return DosError::ok;
}

DosError FileStream::close() {
  if (!is_open()) return DosError::invalid_handle;
  bool flushed = impl_->flush_window();
  int closed = host().close(impl_->fd);
  impl_->fd = -1;
  impl_.reset();
  return flushed && closed == 0 ? DosError::ok : DosError::write_fault;
}

std::size_t FileStream::read(void* buffer, std::size_t n) {
  if (!is_open() || n == 0) return 0;
  Impl& s = *impl_;
  if (!s.readable) {
    s.fail(DosError::access_denied);
    return 0;
  }
  auto* out = static_cast<unsigned char*>(buffer);
  if (!s.text) return s.raw_read(out, n);

  std::size_t done = 0;
  while (done < n) {
    int c = s.raw_get();
    if (c < 0) {
      if (!s.failed) s.at_eof = true;
      break;
    }
    if (c == kCtrlZ) {
      // Ctrl-Z ends a text file; the position stays on it, so every later read ends there too.
      --s.pos;
      s.at_eof = true;
      break;
    }
    if (c == '\r') {
      int next = s.raw_get();
      if (next == '\n') {
        c = '\n';
      } else if (next >= 0) {
        --s.pos;   // the byte is in the window: raw_get just read it from there
      }
    }
    out[done++] = static_cast<unsigned char>(c);
  }
  return done;
}

std::size_t FileStream::write(const void* buffer, std::size_t n) {
  if (!is_open() || n == 0) return 0;
  Impl& s = *impl_;
  if (!s.writable) {
    s.fail(DosError::access_denied);
    return 0;
  }
  if (s.append) s.pos = s.current_size();
  const auto* data = static_cast<const unsigned char*>(buffer);
  if (!s.text) return s.raw_write(data, n) ? n : 0;

  static const unsigned char kCrLf[2] = {'\r', '\n'};
  std::size_t done = 0;
  while (done < n) {
    const void* found = std::memchr(data + done, '\n', n - done);
    std::size_t end = found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) -
                                                       data)
                            : n;
    if (end > done && !s.raw_write(data + done, end - done)) return done;
    done = end;
    if (done < n) {
      if (!s.raw_write(kCrLf, 2)) return done;
      ++done;
    }
  }
  return done;
}

int FileStream::getc() {
  unsigned char c;
  return read(&c, 1) == 1 ? c : -1;
}

bool FileStream::gets(std::string& line, std::size_t max_chars) {
  line.clear();
  while (line.size() < max_chars) {
    int c = getc();
    if (c < 0) break;
    line.push_back(static_cast<char>(c));
    if (c == '\n') break;
  }
  return !line.empty();
}

int FileStream::printf(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  int n = vprintf(format, args);
  va_end(args);
  return n;
}

int FileStream::vprintf(const char* format, std::va_list args) {
  std::va_list copy;
  va_copy(copy, args);
  char small[256];
  int n = std::vsnprintf(small, sizeof small, format, copy);
  va_end(copy);
  if (n < 0) return -1;
  std::string text;
  if (static_cast<std::size_t>(n) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(n));
  } else {
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
  }
  return write(text) == text.size() ? n : -1;
}

bool FileStream::seek(std::int64_t offset, Whence whence) {
  if (!is_open()) return false;
  Impl& s = *impl_;
  std::int64_t base = 0;
  if (whence == Whence::current) base = s.pos;
  if (whence == Whence::end) base = s.current_size();
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return false;
  s.pos = base + offset;
  s.at_eof = false;
  return true;
}

std::int64_t FileStream::tell() const { return is_open() ? impl_->pos : -1; }

std::int64_t FileStream::size() { return is_open() ? impl_->current_size() : -1; }

bool FileStream::flush() { return is_open() && impl_->flush_window(); }

bool FileStream::sync() {
  if (!is_open() || !impl_->flush_window()) return false;
  if (host().fsync(impl_->fd) != 0) {
    impl_->fail(dos_error_from_errno(errno, DosError::write_fault));
    return false;
  }
  return true;
}

bool FileStream::eof() const { return is_open() && impl_->at_eof; }

bool FileStream::error() const { return is_open() && impl_->failed; }

DosError FileStream::last_error() const { return is_open() ? impl_->last : DosError::ok; }

}  // namespace vx
