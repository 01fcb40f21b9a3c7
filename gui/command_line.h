// The command line: crowdscope [host [port [frame rate]]].
#pragma once

#include <string>

struct CommandLine {
  std::string host = "localhost";
  int port = 7770;
  int frameRate = 15;
};

// Positional, all optional; arguments after the third are ignored. The numbers
// are read like atoi: leading blanks, a sign, digits up to the first other
// character; text without leading digits reads as 0; the range is not checked.
CommandLine read_command_line(int argc, const char* const* argv);

int read_decimal_integer(const char* text);
