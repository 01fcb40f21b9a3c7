/*
 * Ties the sensor and the OSC target to one lifetime and hands each analysed depth frame to the
 * user pass.
 */
#include "term/termapp.h"

#include "core/projector.h"
#include "term/ending.h"

#include <cstdio>

termapp::termapp(const char* host, const char* port) {
  std::printf("OSC target: %s:%s.\n", host, port);
  target.open(host, port);
}

termapp::~termapp() {
  target.close();
  std::printf("Shutting down OpenNI...\n");
  shutdown_sensor(sensor);
}

void termapp::update() {
  FrameMaps maps;
  // A failed analysis ends the call here, so the user pass never reads unfilled maps.
  if (!analyse_frame(sensor, TimestampSource::LabelMap, frame, &maps)) return;
  // Asked to end during the wait: this frame sends nothing.
  if (end_requested()) return;
  const DepthProjector projector(sensor.depthGenerator);
  tracker.user_pass(maps, frame, projector, &target, [](int, XnLabel) {});
}
