#pragma once
// Keys as the setup program reads them. The console delivers DOS key bytes: an ordinary key
// as its byte, an extended key as 0 followed by its scan code. read_key() folds such a pair
// into one number, so that a scan code can never be mistaken for an ordinary key (the scan
// code of Alt-W, 0x11, is also Ctrl-Q).

#include "platform/console/console.h"

namespace vx::setup {

// Ordinary keys are 1..255; an extended key is kExtended + its scan code.
inline constexpr int kExtended = 0x100;

namespace key {
inline constexpr int backspace = 8, tab = 9, enter = 13, esc = 27, space = 32;
inline constexpr int up = kExtended + 0x48, down = kExtended + 0x50, left = kExtended + 0x4B,
                     right = kExtended + 0x4D, page_up = kExtended + 0x49,
                     page_down = kExtended + 0x51, home = kExtended + 0x47,
                     end = kExtended + 0x4F, ins = kExtended + 0x52, del = kExtended + 0x53,
                     f1 = kExtended + 0x3B, shift_tab = kExtended + 0x0F,
                     alt_w = kExtended + 0x11, alt_i = kExtended + 0x17,
                     alt_d = kExtended + 0x20;
}  // namespace key

// The next key, or kEndOfInput when no key can ever come (a 0 byte at the very end of the
// input counts as the end too, and so do Ctrl-C and Ctrl-Break, which the console takes as
// the end of its input). Once the console has ended its input it keeps saying so.
int read_key(Console& con);

inline bool is_printable(int k) { return k >= 0x20 && k <= 0x7E; }
inline bool is_digit(int k) { return k >= '0' && k <= '9'; }

}  // namespace vx::setup
