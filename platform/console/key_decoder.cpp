// Terminal bytes to DOS keys.
#include "platform/console/key_decoder.h"

#include <cstdlib>

#include "platform/console/console.h"

namespace vx {
namespace {

constexpr std::uint8_t kEsc = 0x1B;
// Scan codes of the extended keys.
constexpr int kUp = 0x48, kDown = 0x50, kLeft = 0x4B, kRight = 0x4D, kHome = 0x47, kEnd = 0x4F,
              kPgUp = 0x49, kPgDn = 0x51, kIns = 0x52, kDel = 0x53, kShiftTab = 0x0F,
              kF1 = 0x3B, kF11 = 0x85, kF12 = 0x86;
// Longest sequence we wait for; anything longer is noise and is dropped.
constexpr std::size_t kMaxSequence = 16;

int function_key(int n) {  // F1..F12
  if (n >= 1 && n <= 10) return kF1 + n - 1;
  if (n == 11) return kF11;
  if (n == 12) return kF12;
  return 0;
}

}  // namespace

int alt_scan_code(std::uint8_t key) {
  // The letters in the order of the PC keyboard rows; a letter's scan code is its place there.
  static const char* const kRows[] = {"qwertyuiop", "asdfghjkl", "zxcvbnm"};
  static const int kRowStart[] = {0x10, 0x1E, 0x2C};
  if (key >= 'A' && key <= 'Z') key = static_cast<std::uint8_t>(key - 'A' + 'a');
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; kRows[r][i] != '\0'; ++i) {
      if (kRows[r][i] == key) return kRowStart[r] + i;
    }
  }
  if (key >= '1' && key <= '9') return 0x78 + (key - '1');
  if (key == '0') return 0x81;
  if (key == '-') return 0x82;
  if (key == '=') return 0x83;
  return 0;
}

int KeyDecoder::next_key() {
  if (keys_.empty()) return -1;
  const int k = keys_.front();
  keys_.pop_front();
  return k;
}

int KeyDecoder::wait_ms(std::int64_t now_ms) const {
  if (pending_.empty()) return -1;
  const std::int64_t left = pending_since_ + kEscapeTimeoutMs - now_ms;
  return left <= 0 ? 0 : static_cast<int>(left);
}

void KeyDecoder::tick(std::int64_t now_ms) {
  if (!pending_.empty() && now_ms - pending_since_ >= kEscapeTimeoutMs) decide_pending();
}

void KeyDecoder::end_of_input() { decide_pending(); }

void KeyDecoder::decide_pending() {
  // What an Escape prefix means when nothing completed it in time.
  if (pending_ == "\x1b") {
    emit(kEsc);
  } else if (pending_ == "\x1b[") {
    emit_extended(0x1A);  // Alt-[
  } else if (pending_ == "\x1bO") {
    emit_extended(alt_scan_code('O'));
  }
  // An unfinished longer sequence or UTF-8 character is dropped.
  pending_.clear();
  utf8_left_ = 0;
}

void KeyDecoder::start(std::uint8_t byte, std::int64_t now_ms) {
  if (byte == kEsc || (byte >= 0xC2 && byte <= 0xF4)) {
    pending_.assign(1, static_cast<char>(byte));
    pending_since_ = now_ms;
    utf8_left_ = byte >= 0xF0 ? 3 : byte >= 0xE0 ? 2 : byte >= 0xC2 ? 1 : 0;
    return;
  }
  if (byte == '\r' || byte == '\n') return emit(13);
  if (byte == 0x7F || byte == 0x08) return emit(8);
  if (byte == 0) return emit_extended(0x03);  // Ctrl-@, which DOS gives as an extended key
  if (byte >= 0x80) return;                   // not the start of any UTF-8 character
  emit(byte);
}

void KeyDecoder::feed(std::uint8_t byte, std::int64_t now_ms) {
  // A prefix that waited too long is decided before the new byte is looked at.
  tick(now_ms);
  if (pending_.empty()) return start(byte, now_ms);

  if (utf8_left_ > 0) {
    if ((byte & 0xC0) != 0x80) {  // broken character: drop it, the byte starts afresh
      pending_.clear();
      utf8_left_ = 0;
      return start(byte, now_ms);
    }
    pending_.push_back(static_cast<char>(byte));
    if (--utf8_left_ > 0) return;
    const auto b = [&](std::size_t i) { return static_cast<std::uint8_t>(pending_[i]) & 0x3F; };
    const auto lead = static_cast<std::uint8_t>(pending_[0]);
    char32_t cp = 0;
    if (pending_.size() == 2) cp = ((lead & 0x1F) << 6) | b(1);
    else if (pending_.size() == 3) cp = ((lead & 0x0F) << 12) | (b(1) << 6) | b(2);
    else cp = ((lead & 0x07) << 18) | (b(1) << 12) | (b(2) << 6) | b(3);
    pending_.clear();
    const int ch = unicode_to_cp437(cp);
    if (ch >= 0x80) emit(ch);
    return;
  }

  // An Escape sequence.
  if (pending_.size() == 1) {
    if (byte == '[' || byte == 'O') {
      pending_.push_back(static_cast<char>(byte));
      pending_since_ = now_ms;
      return;
    }
    pending_.clear();
    if (const int scan = alt_scan_code(byte); scan != 0) return emit_extended(scan);
    if (byte == 0x7F || byte == 0x08) return emit_extended(0x0E);  // Alt-Backspace
    // Escape, then a key that has no Alt form: both keys as they are.
    emit(kEsc);
    return start(byte, now_ms);
  }
  pending_.push_back(static_cast<char>(byte));
  pending_since_ = now_ms;  // a sequence under way waits from its latest byte
  if (pending_[1] == 'O') {
    if (byte >= 0x40 && byte <= 0x7E) {
      finish_ss3(static_cast<char>(byte));
      pending_.clear();
    }
  } else if (pending_.size() == 3 && byte == '[') {
    // Linux console function keys: ESC [ [ A .. ESC [ [ E; wait for the letter.
  } else if (byte >= 0x40 && byte <= 0x7E) {
    finish_csi(static_cast<char>(byte));
    pending_.clear();
  }
  if (pending_.size() > kMaxSequence) pending_.clear();
}

void KeyDecoder::finish_ss3(char final_byte) {
  switch (final_byte) {
    case 'A': return emit_extended(kUp);
    case 'B': return emit_extended(kDown);
    case 'C': return emit_extended(kRight);
    case 'D': return emit_extended(kLeft);
    case 'H': return emit_extended(kHome);
    case 'F': return emit_extended(kEnd);
    case 'P': case 'Q': case 'R': case 'S': return emit_extended(function_key(final_byte - 'P' + 1));
    case 'M': return emit(13);  // keypad Enter
    default: return;
  }
}

void KeyDecoder::finish_csi(char final_byte) {
  // pending_ holds ESC '[' parameters final; the first parameter tells the key for '~'.
  const std::string params = pending_.substr(2, pending_.size() - 3);
  if (!params.empty() && params[0] == '[') {  // ESC [ [ A..E
    if (final_byte >= 'A' && final_byte <= 'E') emit_extended(function_key(final_byte - 'A' + 1));
    return;
  }
  switch (final_byte) {
    case 'A': return emit_extended(kUp);
    case 'B': return emit_extended(kDown);
    case 'C': return emit_extended(kRight);
    case 'D': return emit_extended(kLeft);
    case 'H': return emit_extended(kHome);
    case 'F': return emit_extended(kEnd);
    case 'Z': return emit_extended(kShiftTab);
    case 'P': case 'Q': case 'R': case 'S': return emit_extended(function_key(final_byte - 'P' + 1));
    case '~': break;
    default: return;
  }
  const int n = std::atoi(params.c_str());
  int scan = 0;
  switch (n) {
    case 1: case 7: scan = kHome; break;
    case 2: scan = kIns; break;
    case 3: scan = kDel; break;
    case 4: case 8: scan = kEnd; break;
    case 5: scan = kPgUp; break;
    case 6: scan = kPgDn; break;
    case 11: case 12: case 13: case 14: case 15: scan = function_key(n - 10); break;
    case 17: case 18: case 19: case 20: case 21: scan = function_key(n - 11); break;
    case 23: case 24: scan = function_key(n - 12); break;
    default: break;
  }
  if (scan != 0) emit_extended(scan);
}

}  // namespace vx
