// crowdscope: tracks people in front of a depth camera, shows them in a window
// and reports them as OSC messages.
//
//   crowdscope [host [port [frame rate]]]     defaults: localhost 7770 15

#include <cstdio>
#include <cstdlib>
#include <string>

#include "command_line.h"
#include "core/console.h"
#include "core/end_signals.h"
#include "core/osc_target.h"
#include "ofAppRunner.h"
#include "testApp.h"

int main(int argc, char** argv) {
  // A closed standard output would let the X connection take descriptor 1 and
  // receive the start lines in its protocol stream.
  keep_standard_descriptors_open();
  // Each line reaches a pipe or a log as soon as it is printed, even when the
  // process is ended by a signal.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);
  // SIGINT, SIGTERM and SIGHUP end the window as closing it does (testApp::update).
  // SIGPIPE is ignored with them: standard output is the window's log, not its
  // face, and a reader that goes away (a log's reader restarted, `| head`) must
  // not take the installation's window and messages down with it. The writes
  // then fail and are dropped.
  install_end_handlers("crowdscope");
  const CommandLine line = read_command_line(argc, argv);
  const std::string refusal = check_osc_target(line.host.c_str(), line.portText.c_str());
  if (!refusal.empty()) {
    std::fprintf(stderr, "crowdscope: %s.\n", refusal.c_str());
    return EXIT_FAILURE;
  }
  ofRunApp(new testApp(line.host.c_str(), line.port, line.frameRate));
}
