// What the simulated camera looks at, as read from a scene file.
//
// World axes: the floor is y = 0, y points up, the camera stands above the world
// origin and looks along +z before it is tilted; x points to the camera's right.
// Lengths are metres, angles degrees, times seconds.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace crowdscope::simcam {

// A point on the floor.
struct FloorPoint {
  float x = 0, z = 0;
};

struct CameraPose {
  float height = 2.3f;  // of the optical centre above the floor
  float tilt = 20.0f;   // downwards from the horizontal
  float roll = 0.0f;    // clockwise about the optical axis, seen from behind the camera
  float pan = 0.0f;     // clockwise about the vertical, seen from above; only bumps turn it
};

// At scene time `time` the camera is knocked: its pose turns by these angles
// (degrees, the senses of CameraPose) and stays so.
struct CameraBump {
  double time = 0;
  float tilt = 0, roll = 0, pan = 0;
};

// What a surface does to the sensor's light. Every material but matte gives no
// reading: dark ones absorb it (black hair, dark clothes, black upholstery),
// glossy ones mirror it away (a polished floor), glass lets it through (a window).
enum class Material : std::uint8_t { matte, dark, glossy, glass };

// A vertical rectangle standing on the floor between two floor points.
struct Wall {
  FloorPoint from, to;
  float height = 3.0f;
  Material material = Material::matte;
};

// A box standing on the floor, turned by yaw degrees about the vertical.
struct Box {
  FloorPoint center;
  float width = 1, depth = 1, height = 1;  // along x, z and y before turning
  float yaw = 0;
  Material material = Material::matte;
};

struct Pillar {
  FloorPoint center;
  float radius = 0.2f;
  float height = 3.0f;
  Material material = Material::matte;
};

// A pane of glass between two floor points, from `bottom` to `top` above the
// floor; set into a wall along the same line, it shows instead of the wall.
struct Window {
  FloorPoint from, to;
  float bottom = 0.8f, top = 2.2f;
};

// A thing of the room that moves: a box (a chair pushed aside, a crate carried
// in and left), a door that swings about its hinge, or a curtain drawn back.
enum class ObjectKind { box, door, curtain };

// Where a moving object is at a time: a box's floor point and turn; how far a
// door stands open (degrees, clockwise seen from above) or what share of a
// curtain is drawn back (0 to 1).
struct ObjectPlace {
  FloorPoint at;
  float yaw = 0;
  float open = 0;
};

struct ObjectKeyframe {
  double time = 0;
  ObjectPlace place;
};

// An object is there from `enter` to `leave` (negative: for ever), first at
// `start`, and from one keyframe to the next it moves evenly.
struct MovingObject {
  ObjectKind kind = ObjectKind::box;
  float width = 0.5f, depth = 0.5f;  // a box's, along x and z before turning
  float height = 0.9f;
  FloorPoint from, to;  // a door: its hinge, and its free edge when closed; a curtain: the end it is drawn back to, and the other
  Material material = Material::matte;
  double enter = 0, leave = -1;
  ObjectPlace start;
  std::vector<ObjectKeyframe> moves;  // times rising, after `enter`
};

// A rectangle of the floor (corners `from` and `to`, sides along x and z) of
// another material.
struct FloorPatch {
  FloorPoint from, to;
  Material material = Material::glossy;
};

// How a person holds the arms whose hands are free.
enum class ArmPose {
  swing,  // swinging opposite the legs while walking, hanging while standing
  wave,   // the right arm raised, its hand waving
  point,  // the right arm held out forwards
  raise,  // both arms raised above the head
  out,    // both arms held out to the sides
};

// What a person does while waiting at a waypoint.
enum class Posture { stand, sit, crouch, bend, lean };

// Things a person carries or pushes. They belong to the person: the truth
// labels them as the person's.
struct Carried {
  bool bag = false;         // in the left hand
  bool backpack = false;
  bool suitcase = false;    // rolled behind, by the right hand
  bool pushchair = false;   // pushed in front with both hands
  bool wheelchair = false;  // sat in, moved with both hands
};

struct Waypoint {
  FloorPoint at;
  double wait = 0;  // standing still here before walking on
  Posture posture = Posture::stand;  // taken while waiting here
  float seat = 0.45f;                // sitting: the height of the seat
  std::optional<float> face = std::nullopt;   // turns to this direction while waiting here (degrees)
  std::optional<ArmPose> arms = std::nullopt;  // while waiting here, instead of the person's
};

// A person walks its path from the first waypoint, appearing there at `enter`.
// Without `leave` it leaves when the path is done (a repeating path: never);
// with `leave` it stands at the last waypoint until then. Directions on the
// floor are degrees clockwise from +z seen from above: 0 away from the camera,
// 90 to its right, 180 towards it.
struct Person {
  int id = 0;            // 1..65535, unique in the scene
  float height = 1.75f;  // top of the head above the floor
  float build = 1.0f;    // width factor: 0.8 slim, 1.0 average, 1.3 broad
  float speed = 1.3f;    // walking speed, m/s; runs above kRunningSpeed
  double enter = 0;
  double leave = -1;     // negative: not given
  bool repeat = false;   // walk the path round and round, back to the first waypoint
  std::vector<Waypoint> path;
  ArmPose arms = ArmPose::swing;
  Carried carries;
  int holdsHandOf = 0;   // the id of the person whose hand this one holds; 0: nobody
  // What the clothes and the hair are made of: dark ones give a structured-light
  // sensor no reading.
  Material top = Material::matte;       // the torso and the arms down to the hands
  Material trousers = Material::matte;  // the legs and the feet
  Material hair = Material::matte;
};

// People faster than this run rather than walk (m/s).
constexpr float kRunningSpeed = 2.2f;

enum class SensorProfile { structuredLight, timeOfFlight };

// The effects a profile shows by default; each may be switched off. Effects of
// the other profile stay off.
struct SensorEffects {
  bool projectorShadow = true;  // structured light
  bool edgeJitter = true;       // structured light
  bool distanceHoles = true;    // both
  bool rangeFade = true;        // both
  bool flyingPixels = true;     // time of flight
  bool multipath = true;        // time of flight
};

struct SensorModel {
  bool enabled = true;
  SensorProfile profile = SensorProfile::structuredLight;
  std::uint32_t seed = 1;
  float range = 8.0f;  // no reading farther than this
  SensorEffects effects;
  // What a device (and its bus) does to the stream of frames: the share of
  // frames it loses, and the standard deviation of its timestamps about the
  // 30 Hz grid (seconds).
  double droppedFrames = 0;
  double clockJitter = 0;
};

struct TimeSpan {
  double from = 0, to = 0;
};

// A rectangle of the floor (corners `from` and `to`, sides along x and z) in
// sunlight from scene time `from` to `to`: the sun blinds the sensor there.
struct Sunlight {
  FloorPoint from, to;
  TimeSpan time;
};
constexpr double kForever = 1e300;  // seconds: the end of a sunlight without one
constexpr std::size_t kMaxSunlight = 8;  // in a scene

// Updates of frames first..last (frame ids) fail with `status`; those frames are lost.
struct FailedUpdates {
  std::uint32_t first = 0, last = 0;
  std::uint32_t status = 0;
};

// After frame `afterFrame` no frame comes for `seconds` of wall time.
struct Stall {
  std::uint32_t afterFrame = 0;
  double seconds = 0;
};


struct Faults {
  std::vector<FailedUpdates> failedUpdates;
  std::vector<Stall> stalls;
  std::vector<TimeSpan> floorHidden;  // scene time; the floor gives no reading then
};

// Ground-truth files; empty paths write nothing. Relative paths are relative to
// the working directory of the process.
struct TruthOutput {
  std::string path;
  std::string personMapPath;
  std::string objectMapPath;
};

struct Scene {
  CameraPose camera;
  std::vector<CameraBump> cameraBumps;  // in the order of their times
  bool floor = true;
  std::vector<Wall> walls;
  std::vector<Box> boxes;
  std::vector<Pillar> pillars;
  std::vector<Window> windows;
  std::vector<FloorPatch> floorPatches;
  std::vector<Sunlight> sunlight;
  std::vector<MovingObject> objects;  // numbered from 1 in this order (the truth's object map)
  std::vector<Person> people;
  SensorModel sensor;
  bool paced = true;       // false: the next frame is ready as soon as it is asked for
  double loopSeconds = 0;  // the scene restarts after this long; 0: it never does
  Faults faults;
  TruthOutput truth;
};

}  // namespace crowdscope::simcam
