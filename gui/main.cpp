// crowdscope: tracks people in front of a depth camera, shows them in a window
// and reports them as OSC messages.
//
//   crowdscope [host [port [frame rate]]]     defaults: localhost 7770 15

#include <cstdio>

#include "command_line.h"
#include "ofAppRunner.h"
#include "testApp.h"

int main(int argc, char** argv) {
  // Each line reaches a pipe or a log as soon as it is printed, even when the
  // process is ended by a signal.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  const CommandLine line = read_command_line(argc, argv);
  ofRunApp(new testApp(line.host.c_str(), line.port, line.frameRate));
}
