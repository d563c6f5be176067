#pragma once
// The signals of a process while a terminal console holds the terminal.
//
// A signal that ends the program must leave the terminal as the program found it: its modes
// (echo, line editing) and its screen (the normal screen, the cursor shown, plain colours).
// install_terminal_signals() catches every signal whose default action ends the process and
// whose disposition is still that default when it is called (an ignored signal stays
// ignored, as SIGHUP does under nohup; a handler the program set itself stays too). Once
// arm_terminal_signals() has been given the terminal's give-back bytes and its modes as
// found, the handler writes those bytes to the terminal, puts the modes back, and then lets
// the same signal end the process as it would have, so that whoever started the program sees
// the signal in its status. Before that (and after disarm) the handler only lets the signal
// end the process. SIGKILL and SIGSTOP cannot be caught: nothing can restore after them.
//
// A change of the terminal's size (SIGWINCH) is noted: take_terminal_resize() says so once,
// and terminal_resize_fd() turns readable, so that a wait for keys wakes up for it.
//
// The handlers are process-wide, so there is one set at a time, for the one terminal console.
// They use only calls that are safe in a signal handler (write, tcsetattr, sigaction, raise).

#include <termios.h>

#include <string_view>

namespace vx {

// The longest give-back string kept; longer ones are cut (no terminal needs that many).
inline constexpr std::size_t kGiveBackMax = 512;

// Installs the handlers (terminating signals and SIGWINCH), disarmed. Does nothing when they
// are installed already.
void install_terminal_signals();
// From now on a terminating signal writes `give_back` to terminal_fd and, when `found` is
// not null, puts those modes back on it (tcsetattr, TCSANOW) before the process ends.
void arm_terminal_signals(int terminal_fd, std::string_view give_back, const termios* found);
void disarm_terminal_signals();
// Puts every disposition back as install_terminal_signals() found it.
void remove_terminal_signals();

// True once after the terminal changed size (since the last call that said so).
bool take_terminal_resize();
// A descriptor that is readable after a change of size, or -1; drain_terminal_resize_fd()
// empties it (take_terminal_resize() still reports the change).
int terminal_resize_fd();
void drain_terminal_resize_fd();

}  // namespace vx
