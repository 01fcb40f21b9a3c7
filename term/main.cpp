// crowdscope-term: tracks people in front of a depth camera, prints one status
// line per frame and sends OSC messages to HOST:PORT.
//
//   crowdscope-term [HOST [PORT]]     defaults: localhost 7770

#include "core/console.h"
#include "core/osc_target.h"
#include "core/sensor_nodes.h"
#include "term/ending.h"
#include "term/termapp.h"
#include "term/terminal.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

termapp* app = nullptr;

// The end of every run that is asked to end, set up or running: the line, the
// destructor, then the exit hooks (the terminal's restore once registered).
void end_if_requested() {
  if (!end_requested()) return;
  if (const int signalNumber = end_signal()) {
    std::printf("\nCaught %s - terminating.\n", signal_name(signalNumber));
  } else {
    std::fprintf(stderr, "\ncrowdscope-term: standard output was closed; ending.\n");
  }
  begin_shutdown();
  delete app;
  app = nullptr;
  std::exit(EXIT_SUCCESS);
}

// Returns only when the sensor is generating; an end is honoured between the
// steps.
void bring_up(termapp& tracker) {
  end_if_requested();
  tracker.maxDepth = create_sensor_nodes(tracker.sensor);
  end_if_requested();
  tracker.tracker.clear_presence();
  start_generating(tracker.sensor);
  end_if_requested();
}

// Dropped when standard output cannot take it at once: the next frame brings
// another.
void print_status(const termapp& tracker) {
  char slots[kMaxUsers + 1];
  for (int slot = 0; slot < kMaxUsers; ++slot) {
    slots[slot] = tracker.tracker.users[slot].present ? '*' : '.';
  }
  slots[kMaxUsers] = '\0';
  const double seconds = static_cast<double>(tracker.frame.timestamp) / 1000000.0;
  print_if_ready("  % 6.2lf s  floor[%s]  users[%s]   \r", seconds,
                 tracker.frame.floorAvailable ? "*" : ".", slots);
}

// What the OSC target has to say (its host does not resolve, or now does), on
// a line of its own below the status line; kept until it can be printed.
void print_target_news(termapp& tracker) {
  const std::string news = tracker.target.resolver().news();
  if (!news.empty() && print_if_ready("\n%s\n", news.c_str())) tracker.target.resolver().news_said();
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
    end_if_requested();
  }
}

}  // namespace

int main(int argc, char** argv) {
  // A closed standard input would let the next descriptor the sensor or liblo
  // opens take its number and be polled for keys; a closed standard output would
  // send the status lines into the OSC socket.
  keep_standard_descriptors_open();
  // Progress lines reach a pipe or a log as they happen.
  std::setvbuf(stdout, nullptr, _IOLBF, 0);

  const char* host = argc > 1 ? argv[1] : "localhost";
  const char* port = argc > 2 ? argv[2] : "7770";
  const std::string refusal = check_osc_target(host, port);
  if (!refusal.empty()) {
    std::fprintf(stderr, "crowdscope-term: %s.\n", refusal.c_str());
    return EXIT_FAILURE;
  }

  app = new termapp(host, port);
  install_end_handlers();
  std::printf("Setting up...\n");
  bring_up(*app);
  std::printf("Running...\n");
  raw_terminal();

  for (;;) {
    app->update();
    end_if_requested();
    print_target_news(*app);
    print_status(*app);
    drain_keys(*app);
  }
}
