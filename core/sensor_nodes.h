// The sensor objects of an application object, and their bring-up and shutdown.
#pragma once

#include <XnOpenNI.h>

// The holder into which the user generator delivers a frame's label map: the
// library's three metadata records, chained as it expects. The library points
// it at its own buffer; nothing is allocated. (The library's wrapper class for
// this binds references into its packed records at unaligned addresses.)
struct SceneMetaData {
  XnOutputMetaData output{};
  XnMapMetaData map{};
  XnSceneMetaData scene{};

  SceneMetaData() {
    map.pOutput = &output;
    scene.pMap = &map;
  }
  SceneMetaData(const SceneMetaData&) = delete;
  SceneMetaData& operator=(const SceneMetaData&) = delete;
};

// Plain handles, all null until bring-up creates them. Only the context is ever
// shut down; that destroys every node created in it.
struct SensorNodes {
  XnContext* context = nullptr;
  XnNodeHandle depthGenerator = nullptr;
  XnNodeHandle userGenerator = nullptr;
  XnNodeHandle sceneAnalyzer = nullptr;
  SceneMetaData sceneMetaData;
};

// Bring-up is split in two so that a program can run its own steps between them.
//
// Initialises the context, creates and configures the depth generator and the
// scene analyzer (640 x 480 at 30), creates the user generator, then prints
// "Depth generator max depth=N." and returns that maximum. The first failing
// step prints its FAILURE line and ends the process (fail_on_status).
XnUInt16 create_sensor_nodes(SensorNodes& nodes);

// Prints "Ready to start generating." and starts every node of the context.
void start_generating(SensorNodes& nodes);

// Shuts the context down if there is one and forgets every handle. Safe on
// nodes that were never, or only half, brought up.
void shutdown_sensor(SensorNodes& nodes);
