/*
 * Overlays up to three positional arguments on the defaults in CommandLine. Each argc test guards
 * the index read under it, so a host alone leaves port 7770 and frame rate 15.
 */
#include "command_line.h"

#include <cstdlib>

#include "core/osc_target.h"

int read_decimal_integer(const char* text) {
  // What glibc's atoi does, without atoi's undefined behaviour on overflow.
  return static_cast<int>(std::strtol(text, nullptr, 10));
}

CommandLine read_command_line(int argc, const char* const* argv) {
  CommandLine line;
  if (argc >= 2) line.host = argv[1];
  if (argc >= 3) {
    line.portText = argv[2];
    line.port = parse_osc_port(argv[2]).value_or(0);
  }
  if (argc >= 4) line.frameRate = read_decimal_integer(argv[3]);
  return line;
}
