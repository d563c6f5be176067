/*
 * Turns a DOS execute request into a ChildRequest for run_child and records the outcome in the
 * machine. Everything the child needs is copied out of emulated memory first, and only then is
 * free memory overwritten. The return code is stored only if the child ran.
 */
#include "platform/dos/program_exec.h"

#include <cctype>

#include "platform/child_process.h"
#include "platform/dos/critical_error.h"
#include "platform/dos/dos_handles.h"
#include "platform/dos/dos_machine.h"
#include "platform/drive_map.h"

namespace vx::dos {

namespace {
// Bounds the scan of an environment block that lacks its closing empty string.
constexpr std::size_t kEnvironmentMax = 32768;
}

std::vector<std::string> tail_arguments(std::string_view tail) {
  std::vector<std::string> args;
  std::size_t i = 0;
  while (i < tail.size()) {
    while (i < tail.size() && (tail[i] == ' ' || tail[i] == '\t')) ++i;
    std::size_t start = i;
    while (i < tail.size() && tail[i] != ' ' && tail[i] != '\t') ++i;
    // The check drops the empty piece left by trailing blanks. Quotes have no special meaning, so
    // a quoted name with a space becomes two arguments.
    if (i > start) args.push_back(host_argument(tail.substr(start, i - start)));
  }
  return args;
}

std::vector<std::string> environment_strings(const RealMemory& memory, std::uint16_t segment) {
  std::vector<std::string> strings;
  std::uint32_t a = linear(segment, 0);
  std::string current;
  for (std::size_t n = 0; n < kEnvironmentMax; ++n) {
    char c = static_cast<char>(memory.byte(a + static_cast<std::uint32_t>(n)));
    if (c != '\0') {
      current.push_back(c);
      continue;
    }
    // A NUL right after another NUL, or at the very start, ends the block. A string still
    // unfinished when the limit is reached is dropped.
    if (current.empty()) break;
    strings.push_back(std::move(current));
    current.clear();
  }
  return strings;
}

DosError dos_exec(std::string_view program, FarPtr epb) {
  DosMachine& m = machine();
  RealMemory& mem = m.memory();
  std::uint32_t e = linear(epb.segment, epb.offset);

  std::string host_program;
  // The critical check needs a drive letter even when the path names none, so the current drive
  // stands in.
  char drive = program.size() >= 2 && program[1] == ':' ? static_cast<char>(std::toupper(
                                                              static_cast<unsigned char>(program[0])))
                                                        : current_drive();
  DosError found = with_critical_check(drive, [&] {
    return to_host(program, Resolve::existing, host_program);
  });
  if (found != DosError::ok) return found;

  FarPtr tail_ptr = mem.far_ptr(e + kEpbTail);
  std::uint32_t t = linear(tail_ptr.segment, tail_ptr.offset);
  std::uint8_t length = mem.byte(t);
  std::string tail;
  // Stops at the length byte, at 127 characters or at a carriage return, whichever comes first. A
  // length of 4 with the text " A B" gives the arguments A and B.
  for (std::uint32_t i = 0; i < length && i < 127; ++i) {
    char c = static_cast<char>(mem.byte(t + 1 + i));
    if (c == '\r') break;
    tail.push_back(c);
  }

  ChildRequest request;
  request.program = host_program;
  request.arguments.push_back(host_program);
  for (std::string& a : tail_arguments(tail)) request.arguments.push_back(std::move(a));
  std::uint16_t env_segment = mem.word(e + kEpbEnvironment);
  // A zero segment leaves the request's environment as it was constructed.
  if (env_segment != 0) request.environment = environment_strings(mem, env_segment);
  for (int h = 0; h < 3; ++h) request.std_fds[h] = host_fd_of(static_cast<std::uint16_t>(h));
  request.time_limit_ms = m.settings().child_time_limit_ms;

  // The child takes the memory that is free: what lay there is gone when it ends.
  std::vector<McbInfo> chain;
  if (m.arena().walk(chain) == DosError::ok) {
    for (const McbInfo& b : chain) {
      // This must follow the reads above, since the parameter block, tail or environment may
      // itself lie in a free block. Filling starts at the data segment, so the control paragraphs
      // survive and the chain stays walkable.
      if (b.owner == kOwnerFree) mem.fill(linear(b.data(), 0), static_cast<std::size_t>(b.size) * 16, 0xF6);
    }
  }

  ChildStatus status;
  // Cleared before the launch so that a failed start does not leave the previous child's timeout
  // showing.
  m.set_child_timed_out(false);
  DosError ran = run_child(request, status);
  if (ran != DosError::ok) return ran;
  m.set_return_code(status.dos_code());
  m.set_child_timed_out(status.timed_out);
  // Called last, when the return code and timeout flag already describe this child.
  m.after_child();
  return DosError::ok;
}

}  // namespace vx::dos
