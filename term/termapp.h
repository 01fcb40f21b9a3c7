// The terminal tracker's application object: the sensor, the frame state, the
// user slots and the OSC target of the one run.
#pragma once

#include "core/frame.h"
#include "core/sensor_nodes.h"
#include "core/user_tracking.h"
#include "term/lo_target.h"

#include <XnTypes.h>

class termapp {
 public:
  // Prints "OSC target: <host>:<port>." and opens the target; the sensor
  // objects start empty.
  termapp(const char* host, const char* port);
  // Frees the target, prints "Shutting down OpenNI..." and shuts the sensor down.
  ~termapp();
  termapp(const termapp&) = delete;
  termapp& operator=(const termapp&) = delete;

  // One frame: waits for the sensor, analyses the frame and runs the user pass
  // (unless the program was asked to end meanwhile).
  void update();

  SensorNodes sensor;
  XnUInt16 maxDepth = 0;
  FrameState frame;
  LoTarget target;
  UserTracker tracker;
};
