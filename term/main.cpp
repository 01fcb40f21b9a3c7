// crowdscope-term: tracks people in front of a depth camera, prints one status
// line per frame and sends OSC messages to HOST:PORT.
//
//   crowdscope-term [HOST [PORT]]     defaults: localhost 7770

#include "core/sensor_nodes.h"
#include "term/interrupt.h"
#include "term/termapp.h"
#include "term/terminal.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

namespace {

termapp* app = nullptr;

// The end of every interrupted run, set up or running: the line, the
// destructor, then the exit hooks (the terminal's restore once registered).
void end_if_interrupted() {
  if (!interrupt_requested()) return;
  std::printf("\nCaught SIGINT - terminating.\n");
  delete app;
  app = nullptr;
  std::exit(EXIT_SUCCESS);
}

// Returns only when the sensor is generating; an interrupt is honoured between
// the steps.
void bring_up(termapp& tracker) {
  end_if_interrupted();
  tracker.maxDepth = create_sensor_nodes(tracker.sensor);
  end_if_interrupted();
  tracker.tracker.clear_presence();
  start_generating(tracker.sensor);
  end_if_interrupted();
}

void print_status(const termapp& tracker) {
  char slots[kMaxUsers + 1];
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    slots[slot] = tracker.tracker.users[slot].present ? '*' : '.';
  }
  slots[kMaxUsers] = '\0';
  const double seconds = static_cast<double>(tracker.frame.timestamp) / 1000000.0;
  std::printf("  % 6.2lf s  floor[%s]  users[%s]   \r", seconds,
              tracker.frame.floorAvailable ? "*" : ".", slots);
  std::fflush(stdout);
}

void on_key(const termapp& tracker, int key) {
  if (key != 'f') return;
  const XnPlane3D& plane = tracker.frame.floorPlane;
  std::printf("\n   floor plane: (%f,%f,%f), <%f,%f,%f>\n", plane.ptPoint.X, plane.ptPoint.Y,
              plane.ptPoint.Z, plane.vNormal.X, plane.vNormal.Y, plane.vNormal.Z);
  std::fflush(stdout);
}

// Every key typed during the frame, in order. Stops at the end of input or on an
// error, so that neither spins the loop.
void drain_keys(const termapp& tracker) {
  while (key_waiting() > 0) {
    const int key = read_key();
    if (key < 0) return;
    if (key > 0) on_key(tracker, key);
    end_if_interrupted();
  }
}

// A closed standard input would let the next descriptor the sensor or liblo
// opens take its number and be polled for keys.
void keep_standard_input_open() {
  if (fcntl(STDIN_FILENO, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDONLY);
}

}  // namespace

int main(int argc, char** argv) {
  keep_standard_input_open();
  // Progress lines reach a pipe or a log as they happen.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  const char* host = argc > 1 ? argv[1] : "localhost";
  const char* port = argc > 2 ? argv[2] : "7770";

  app = new termapp(host, port);
  install_interrupt_handler();
  std::printf("Setting up...\n");
  bring_up(*app);
  std::printf("Running...\n");
  raw_terminal();

  for (;;) {
    app->update();
    end_if_interrupted();
    print_status(*app);
    drain_keys(*app);
  }
}
