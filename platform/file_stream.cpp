// Buffered file streams: opening with sharing, text translation and formatting over the
// window of platform/file_window.h.
#include "platform/file_stream.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/drive_state.h"
#include "platform/errno_map.h"
#include "platform/file_window.h"
#include "platform/held_blocks.h"
#include "platform/host_calls.h"
#include "platform/share_lock.h"

namespace vx {
namespace {

constexpr unsigned char kCtrlZ = 0x1A;

}  // namespace

struct FileStream::Impl : FileWindow {
  bool readable = false;
  bool writable = false;
  bool append = false;
  bool text = false;
  // Set by hold_changes: the binary transfers go to the held blocks instead of the windows.
  std::unique_ptr<HeldBlocks> held;

  bool write_back() { return held ? held->write_back() : flush_all(); }
  std::int64_t length() { return held ? held->size() : current_size(); }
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
  struct stat st;
  bool found = false;
  if (DosError error = resolve_host_path(path, creates ? Resolve::for_create : Resolve::existing,
                                         host_path, &st, &found);
      error != DosError::ok) {
    return error;
  }

  bool writes = mode != OpenMode::read;
  // The resolution's own look at the entry serves unless it is a link, whose target a stat
  // has to look at.
  if ((found && !S_ISLNK(st.st_mode)) || host().stat(host_path.c_str(), &st) == 0) {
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
  bool flushed = impl_->write_back();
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
  if (!s.text) return s.held ? s.held->read(out, n) : s.raw_read(out, n);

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
  if (!s.text) return (s.held ? s.held->write(data, n) : s.raw_write(data, n)) ? n : 0;

  // Translated into a buffer that goes to the windows whole: a text of many short lines (a
  // log) costs one window lookup per buffer rather than two per line.
  std::array<unsigned char, 4096> out;
  std::size_t done = 0;   // bytes of `data` accepted
  while (done < n) {
    std::size_t filled = 0;
    std::size_t taken = done;
    while (taken < n && filled + 2 <= out.size()) {
      const std::size_t room = std::min(n - taken, out.size() - 1 - filled);
      const void* found = std::memchr(data + taken, '\n', room);
      const std::size_t k =
          found ? static_cast<std::size_t>(static_cast<const unsigned char*>(found) - (data + taken))
                : room;
      std::memcpy(out.data() + filled, data + taken, k);
      filled += k;
      taken += k;
      if (found) {
        out[filled++] = '\r';
        out[filled++] = '\n';
        ++taken;
      }
    }
    if (!s.raw_write(out.data(), filled)) return done;
    done = taken;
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
  if (whence == Whence::end) base = s.length();
  if ((offset > 0 && base > INT64_MAX - offset) || base + offset < 0) return false;
  s.pos = base + offset;
  s.at_eof = false;
  return true;
}

std::int64_t FileStream::tell() const { return is_open() ? impl_->pos : -1; }

std::int64_t FileStream::size() { return is_open() ? impl_->length() : -1; }

bool FileStream::flush() { return is_open() && impl_->write_back(); }

bool FileStream::sync() {
  if (!is_open() || !impl_->write_back()) return false;
  if (host().fsync(impl_->fd) != 0) {
    impl_->fail(dos_error_from_errno(errno, DosError::write_fault));
    return false;
  }
  return true;
}

bool FileStream::hold_changes(HeldChanges policy) {
  if (!is_open()) return false;
  Impl& s = *impl_;
  if (s.text || s.append) return false;
  if (s.held) {
    s.held->set_policy(std::move(policy));
    return true;
  }
  if (!s.flush_all()) return false;
  struct stat st;
  if (host().fstat(s.fd, &st) != 0) {
    s.fail(dos_error_from_errno(errno, DosError::read_fault));
    return false;
  }
  s.drop_all();   // every byte is in the file now; the blocks take over from here
  s.held = std::make_unique<HeldBlocks>(s, std::move(policy), st.st_size);
  return true;
}

std::int64_t FileStream::held_changes(
    const std::function<void(std::int64_t, const unsigned char*, std::size_t)>& visit) const {
  if (!is_open() || !impl_->held) return -1;
  return impl_->held->for_each_change(visit);
}

bool FileStream::eof() const { return is_open() && impl_->at_eof; }

bool FileStream::error() const { return is_open() && impl_->failed; }

DosError FileStream::last_error() const { return is_open() ? impl_->last : DosError::ok; }

}  // namespace vx
