/*
 * Turns a program name and its parameters into one child run and a 16-bit result. The stages build
 * on each other: the name is resolved, a batch file or shell call is rewritten as a command
 * processor tail, redirections are cut from that tail, the environment is packed, and last comes
 * the choice between running beside the caller and swapping it out. A swap medium is reserved
 * after all the other stages have succeeded, so their early returns leave none behind.
 */
#include "checker/runner/run_program.h"

#include "checker/runner/command_processor.h"
#include "checker/runner/exec_with_swap.h"
#include "checker/runner/program_path.h"
#include "checker/runner/program_search.h"
#include "checker/runner/redirections.h"
#include "checker/runner/run_result.h"
#include "checker/runner/swap_layout.h"
#include "checker/runner/swap_medium.h"
#include "checker/runner/swap_place.h"
#include "platform/dos/dos_machine.h"

namespace vx {

namespace {

constexpr std::size_t kEnvironmentMax = 32768;

// The strings one after another, each NUL-ended, one more NUL, in a buffer of the string
// lengths plus one each, plus 32, rounded down to a multiple of 16.
bool build_environment(const std::vector<std::string>& strings, std::vector<std::uint8_t>& block) {
  std::size_t sum = 0;
  for (const std::string& s : strings) sum += s.size() + 1;
  // One string of 10 characters gives sum 11 and (11 + 32) / 16 * 16 = 32 bytes; rounding down
  // still leaves at least 17 zero bytes after the last string's NUL.
  std::size_t size = (sum + 32) / 16 * 16;
  if (size > kEnvironmentMax) return false;
  block.assign(size, 0);
  std::size_t at = 0;
  for (const std::string& s : strings) {
    std::copy(s.begin(), s.end(), block.begin() + static_cast<std::ptrdiff_t>(at));
    at += s.size() + 1;
  }
  return true;
}

}  // namespace

std::uint16_t run_program(std::string_view program, std::string_view parameters,
                          std::uint16_t methods, std::uint16_t needed,
                          const std::vector<std::string>* environment) {
  using namespace runner;
  std::string path(program.substr(0, std::min<std::size_t>(program.size(), kPathBufferMax)));
  if (program.size() > kPathBufferMax) {
    return RUN_NOT_RESOLVED | static_cast<std::uint16_t>(-PATH_TOO_LONG);
  }
  find_command_processor();
  int kind = resolve_program(path);
  if (kind <= 0) return static_cast<std::uint16_t>(RUN_NOT_RESOLVED | -kind);

  std::string tail(parameters);
  if (kind == PROGRAM_BATCH || kind == PROGRAM_SHELL) {
    if (command_processor_path().empty()) return RUN_NO_COMMAND_PROCESSOR;
    std::string batch = kind == PROGRAM_BATCH ? "/c " + path + " " : "";
    tail = command_processor_options() + batch + tail;
    path = command_processor_path();
  }
  Redirections redirections;
  if (tail.find_first_of("<>") != std::string::npos && !parse_redirections(tail, redirections)) {
    return RUN_BAD_REDIRECTION;
  }

  std::vector<std::uint8_t> block;
  const std::vector<std::uint8_t>* environment_block = nullptr;
  if (environment && !environment->empty()) {
    if (!build_environment(*environment, block)) return RUN_NO_ENVIRONMENT;
    environment_block = &block;
  } else {
    // The child then uses the caller's own environment block, so plan_swap must leave it in
    // memory.
    methods |= SWAP_KEEP_ENVIRONMENT;
  }

  dos::DosMachine& m = dos::machine();
  // The comparison is inclusive: with needed 0x1000 a largest free block of 0x1000 paragraphs
  // still swaps, and one of 0x1001 does not.
  bool swap = (methods & (SWAP_EMS | SWAP_XMS | SWAP_FILE)) != 0 && m.arena().largest_free() <= needed;
  if (!swap) return exec_with_swap(methods, false, path, tail, environment_block, redirections);

  std::string swap_file;
  // Goes before prepare_swap because it may add SWAP_UNIQUE_NAME to methods, which changes how
  // swap_file is read; on failure expanded and extended memory stay allowed.
  if ((methods & SWAP_FILE) && !find_swap_place(methods, swap_file)) methods &= ~SWAP_FILE;
  int medium = prepare_swap(methods, swap_file);
  if (medium < 0) return static_cast<std::uint16_t>(RUN_SWAP_NOT_PREPARED | -medium);
  return exec_with_swap(methods, true, path, tail, environment_block, redirections);
}

}  // namespace vx
