#pragma once
// The program runner's one entry (DOS profile only): finds a program as the DOS command line
// does, builds its command tail (a batch file runs through the command processor), honours
// redirections at the end of the parameters, gives the child the caller's environment or
// the one passed, and swaps the caller out of conventional memory while the child runs.
//
//   program      name or path, extension optional; empty runs the command processor alone
//   parameters   the child's command tail; redirection clauses may follow the arguments
//   methods      SwapMethods (checker/runner/swap_layout.h): SWAP_EMS, SWAP_XMS, SWAP_FILE,
//                SWAP_XMS_FIRST, SWAP_FILE_HIDDEN, SWAP_NO_PREALLOC, SWAP_NO_PREALLOC_NET
//   needed       paragraphs the child needs: the caller is swapped out when methods is not 0
//                and no free block is larger than this
//   environment  null, or the NAME=value strings that become the child's whole environment
//
// Result, one 16-bit value (high byte the class; checker/runner/run_result.h names the
// runner's own):
//   0x00nn  the child ended normally with exit code nn
//   0x01nn  the child was stopped (Ctrl-C, Ctrl-Break; here a signal from outside or the
//           time limit)
//   0x0101  no swap medium could be reserved (the child was not started)
//   0x02nn  the child ended after a critical error (here: killed by a fault signal)
//   0x0200..0x0208  the program could not be resolved: 0x0200 not found, 0x02nn the
//           negated error of the name analysis (checker/runner/program_path.h), 0x0207 no
//           command processor for a batch file or an empty name; 0x0205 also for a name
//           of more than 79 characters
//   0x03nn  DOS refused to start the program (nn the DOS error code); 0x030A also for a
//           command tail longer than 126 characters, which is refused, never cut
//   0x0400  the environment block is too large (over 32 KiB)
//   0x0500, 0x0501, 0x0502  swapping failed before the child ran
//   0x0600  a redirection clause is malformed; 0x06nn a redirection file cannot be set up
// The child runs as a separate host process with only its three standard descriptors; its
// arguments are the tail split at blanks, never read by a shell.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vx {

std::uint16_t run_program(std::string_view program, std::string_view parameters,
                          std::uint16_t methods, std::uint16_t needed,
                          const std::vector<std::string>* environment);

}  // namespace vx
