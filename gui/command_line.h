// The command line: crowdscope [host [port [frame rate]]].
#pragma once

#include <string>

struct CommandLine {
  std::string host = "localhost";
  std::string portText = "7770";
  int port = 7770;  // 0 when portText is no port (check_osc_target says why)
  int frameRate = 15;
};

// Positional, all optional; arguments after the third are ignored. The port is
// a number from 1 to 65535 (parse_osc_port). The frame rate is read like atoi:
// leading blanks, a sign, digits up to the first other character; text without
// leading digits reads as 0.
CommandLine read_command_line(int argc, const char* const* argv);

int read_decimal_integer(const char* text);
