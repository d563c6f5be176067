/*
 * Turns a lone --help or --version argument into a text and an exit status: standard_option
 * classifies the command line, then answer_standard_option picks the text and writes it through
 * the host seam.
 */
#include "platform/standard_options.h"

#include <cerrno>
#include <cstring>

#include "platform/host_calls.h"

#ifndef VX_PROJECT_VERSION
#error "VX_PROJECT_VERSION names the project's version; the build defines it"
#endif

namespace vx {

StandardOption standard_option(int argc, const char* const* argv) {
  if (argc != 2 || argv[1] == nullptr) return StandardOption::none;
  if (std::strcmp(argv[1], "--help") == 0) return StandardOption::help;
  if (std::strcmp(argv[1], "--version") == 0) return StandardOption::version;
  return StandardOption::none;
}

std::string_view project_version() { return VX_PROJECT_VERSION; }

std::string version_text(std::string_view program) {
  std::string text(program);
  text += " (Vextrel) ";
  text += project_version();
  text += '\n';
  text += kCopyrightNotice;
  text += "\nSee the manual page ";
  text += program;
  text += "(1).\n";
  return text;
}

int answer_standard_option(StandardOption option, std::string_view program, std::string_view help) {
  const std::string text = option == StandardOption::help ? std::string(help) : version_text(program);
  std::size_t done = 0;
  // One write may take only part of the text, so `done` counts what is out and the next call
  // resumes there. An interrupted write is repeated; a write of 0 bytes counts as failure, so the
  // loop cannot spin.
  while (done < text.size()) {
    const ssize_t n = host().write(1, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return 1;
    done += static_cast<std::size_t>(n);
  }
  return 0;
}

}  // namespace vx
