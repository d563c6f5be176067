#pragma once
// Turns the bytes a terminal sends into keys as DOS delivers them: a byte, or 0 followed by the
// PC scan code of an extended key.
//
// The decoder is pure: it is handed each byte with the time it arrived and asked about the
// passing of time, so Escape against Alt-letter is decided without sleeping. A terminal sends
// Alt-letter as Escape followed by the letter, at once; an Escape with nothing after it for
// kEscapeTimeoutMs is the Escape key.
//
// Decoded: arrows, Home, End, PgUp, PgDn, Ins, Del, F1-F12 (xterm, VT220 and Linux console
// forms, application and normal cursor mode, modifiers dropped), Shift-Tab (ESC [ Z), Enter
// (CR or LF -> 13), Backspace (0x7F or 0x08 -> 8), Tab, Escape, Alt-letters and Alt-digits by
// their PC scan codes, UTF-8 characters that code page 437 has (as their CP437 byte). Sequences
// it does not know are dropped whole, so they never arrive as stray characters.

#include <cstdint>
#include <deque>
#include <string>

namespace vx {

class KeyDecoder {
 public:
  static constexpr int kEscapeTimeoutMs = 50;

  // A byte from the terminal, received at now_ms (milliseconds of any monotonic clock).
  void feed(std::uint8_t byte, std::int64_t now_ms);
  // Nothing came until now_ms: a pending Escape older than the timeout becomes the Escape key
  // (an unfinished sequence is decided or dropped the same way).
  void tick(std::int64_t now_ms);
  // The input has ended: whatever is pending is decided now.
  void end_of_input();
  // How long to wait for the next byte before calling tick(): milliseconds from now_ms, 0 when
  // tick() is due, -1 when nothing is pending (wait without limit).
  int wait_ms(std::int64_t now_ms) const;

  // Forgets every key not yet taken and any sequence still arriving.
  void clear() {
    keys_.clear();
    pending_.clear();
    utf8_left_ = 0;
  }

  bool has_key() const { return !keys_.empty(); }
  // The next DOS key byte, or -1 when none is ready.
  int next_key();

 private:
  void start(std::uint8_t byte, std::int64_t now_ms);
  void decide_pending();
  void emit(int byte) { keys_.push_back(static_cast<std::uint8_t>(byte)); }
  void emit_extended(int scan) {
    emit(0);
    emit(scan);
  }
  void finish_csi(char final_byte);
  void finish_ss3(char final_byte);

  std::string pending_;  // an escape sequence or a UTF-8 character still arriving
  std::int64_t pending_since_ = 0;
  int utf8_left_ = 0;
  std::deque<std::uint8_t> keys_;
};

// The PC scan code of Alt plus a key (letters of either case, digits, '-' and '='), or 0.
int alt_scan_code(std::uint8_t key);

}  // namespace vx
