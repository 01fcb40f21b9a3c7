/*
 * Turns a GeneratedScene into the text of a scene file. sceneText goes through the scene section
 * by section and appends to one stream, while the small helpers above it turn numbers, points,
 * materials, objects and waypoints into flow-style fragments. Most fragments of optional fields
 * begin with their own comma, so one can be left out without upsetting its neighbours. Sections
 * without entries are skipped, as are many values that equal a default, so the reader of the file
 * has to assume the same defaults. The remarks in `furniture`, `changes` and `roles` are matched
 * to the scene's lists by index alone.
 */
#include "scene_text.h"

#include <cmath>
#include <cstdio>
#include <sstream>

namespace crowdscope::scenes {

namespace {

// Fixed decimals without trailing zeros: 1.5, 2, 0.75.
std::string number(double value, int decimals) {
  // snprintf ends the text within these 48 bytes, cutting off whatever does not fit. The trimming
  // below looks for '.', so it relies on a C locale that writes the decimal point that way.
  char text[48];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  std::string s = text;
  // Zeros go only when there is a decimal point, since with no decimals 100 would otherwise shrink
  // to 1. The point also stops the loop: 1.50 becomes 1.5, and 2.00 becomes "2.", which then loses
  // its point too.
  if (s.find('.') != std::string::npos) {
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
  }
  // A small negative value can round to zero and keep its sign: -0.04 with one decimal prints as
  // -0.0 and is trimmed to -0.
  return s == "-0" ? "0" : s;
}

// Two decimals, so 1.237 is written as 1.24. A person's build and speed go through here as well,
// for the same rounding.
std::string metres(double value) { return number(value, 2); }
std::string point(simcam::FloorPoint p) { return "[" + metres(p.x) + ", " + metres(p.z) + "]"; }
std::string note(const std::vector<std::string>& notes, std::size_t i) {
  // A list may be shorter than what it describes, or hold empty entries; both give no remark. The
  // text runs to the end of its line, so whatever is written after it must start with a line
  // break.
  return i < notes.size() && !notes[i].empty() ? "   # " + notes[i] : "";
}

// ", material: dark", or nothing for the default.
std::string material(simcam::Material material) {
  switch (material) {
    case simcam::Material::matte: return "";
    case simcam::Material::dark: return ", material: dark";
    case simcam::Material::glossy: return ", material: glossy";
    case simcam::Material::glass: return ", material: glass";
  }
  // Reached only by a value that matches none of the cases; it is then written like matte, without
  // a material.
  return "";
}

const char* armsName(simcam::ArmPose arms) {
  switch (arms) {
    case simcam::ArmPose::swing: return "swing";
    case simcam::ArmPose::wave: return "wave";
    case simcam::ArmPose::point: return "point";
    case simcam::ArmPose::raise: return "raise";
    case simcam::ArmPose::out: return "out";
  }
  return "swing";
}

const char* postureName(simcam::Posture posture) {
  switch (posture) {
    case simcam::Posture::stand: return "stand";
    case simcam::Posture::sit: return "sit";
    case simcam::Posture::crouch: return "crouch";
    case simcam::Posture::bend: return "bend";
    case simcam::Posture::lean: return "lean";
  }
  return "stand";
}

// One thing is written bare and several as a list: "bag", but "[bag, suitcase]". With nothing
// carried the result is empty, which sceneText takes as the sign to leave the line out. The order
// is that of the table, so the same load gives the same text.
std::string carried(const simcam::Carried& carries) {
  std::string list;
  const std::pair<bool, const char*> things[] = {{carries.bag, "bag"},
                                                 {carries.backpack, "backpack"},
                                                 {carries.suitcase, "suitcase"},
                                                 {carries.pushchair, "pushchair"},
                                                 {carries.wheelchair, "wheelchair"}};
  int count = 0;
  for (const auto& [has, name] : things) {
    if (!has) continue;
    list += (count++ > 0 ? ", " : "") + std::string(name);
  }
  return count > 1 ? "[" + list + "]" : list;
}

// The person's `clothes` and `hair` lines, or nothing for the defaults.
std::string wardrobe(const simcam::Person& person) {
  // Only dark is looked for here; another material on the top, trousers or hair produces no text.
  const bool top = person.top == simcam::Material::dark, trousers = person.trousers == simcam::Material::dark;
  std::string text;
  if (top || trousers) text += std::string("    clothes: ") + (top && trousers ? "dark" : top ? "dark_top" : "dark_trousers") + "\n";
  if (person.hair == simcam::Material::dark) text += "    hair: black\n";
  return text;
}

// A keyframe names all of the place that its kind of object has.
std::string placeText(const simcam::MovingObject& object, const simcam::ObjectPlace& place) {
  // Serves the starting place as well as each keyframe, so both use the same keys. A curtain's
  // opening needs its second decimal: 0.75 would be written as 0.8 with one.
  switch (object.kind) {
    case simcam::ObjectKind::box: return "at: " + point(place.at) + ", yaw: " + number(place.yaw, 1);
    case simcam::ObjectKind::door: return "open: " + number(place.open, 1);
    case simcam::ObjectKind::curtain: return "open: " + number(place.open, 2);
  }
  return "";
}

std::string objectText(const simcam::MovingObject& object) {
  std::string text;
  switch (object.kind) {
    case simcam::ObjectKind::box:
      text = "{kind: box, size: [" + metres(object.width) + ", " + metres(object.depth) + ", " + metres(object.height) +
             "], " + placeText(object, object.start);
      break;
    case simcam::ObjectKind::door:
    case simcam::ObjectKind::curtain: {
      // Doors and curtains both span a line from `from` to `to` and differ only in the keys: for a
      // door these are the hinge and the free edge, so swapping the two points would hang it from
      // the other side.
      const bool door = object.kind == simcam::ObjectKind::door;
      text = std::string("{kind: ") + (door ? "door, hinge: " : "curtain, from: ") + point(object.from) +
             (door ? ", edge: " : ", to: ") + point(object.to) + ", height: " + metres(object.height) + ", " +
             placeText(object, object.start);
      break;
    }
  }
  text += material(object.material);
  // Entering at 0 is the default and is left out. Leaving is different: 0 is a real time and is
  // written, while a negative value stands for not leaving. People follow the same rule in
  // sceneText.
  if (object.enter > 0) text += ", enter: " + number(object.enter, 1);
  if (object.leave >= 0) text += ", leave: " + number(object.leave, 1);
  if (!object.moves.empty()) {
    text += ", moves: [";
    for (std::size_t i = 0; i < object.moves.size(); ++i) {
      text += (i > 0 ? ", {time: " : "{time: ") + number(object.moves[i].time, 1) + ", " +
              placeText(object, object.moves[i].place) + "}";
    }
    text += "]";
  }
  return text + "}";
}

// A waypoint with nothing but its place is written as a bare point, such as [1.5, 2]. Any further
// field turns it into a map, such as {at: [1.5, 2], wait: 3}; the fields start with a comma
// because `at` comes first.
std::string waypointText(const simcam::Waypoint& waypoint) {
  std::string fields;
  if (waypoint.wait > 0) fields += ", wait: " + number(waypoint.wait, 1);
  if (waypoint.posture != simcam::Posture::stand) fields += std::string(", do: ") + postureName(waypoint.posture);
  if (waypoint.posture == simcam::Posture::sit) fields += ", seat: " + metres(waypoint.seat);
  // The heading and the arms are optionals, and what counts is whether they are set: a heading of
  // 0 or arms that swing are still written here, although a person's own `arms` line is dropped
  // for swing.
  if (waypoint.face) fields += ", face: " + number(*waypoint.face, 1);
  if (waypoint.arms) fields += std::string(", arms: ") + armsName(*waypoint.arms);
  return fields.empty() ? point(waypoint.at) : "{at: " + point(waypoint.at) + fields + "}";
}

}  // namespace

std::string sceneText(const GeneratedScene& generated) {
  const simcam::Scene& scene = generated.scene;
  std::ostringstream out;
  // Each note must be a single line, because only its start gets the comment sign.
  for (const std::string& line : generated.notes) out << "# " << line << "\n";
  out << "camera: {height: " << metres(scene.camera.height) << ", tilt: " << number(scene.camera.tilt, 1)
      << ", roll: " << number(scene.camera.roll, 1);
  // The bumps are nested inside the camera's map, which is why its closing brace is written after
  // this block.
  if (!scene.cameraBumps.empty()) {
    out << ", bumps: [";
    for (std::size_t i = 0; i < scene.cameraBumps.size(); ++i) {
      const simcam::CameraBump& bump = scene.cameraBumps[i];
      out << (i > 0 ? ", " : "") << "{time: " << number(bump.time, 1) << ", tilt: " << number(bump.tilt, 1)
          << ", roll: " << number(bump.roll, 1) << ", pan: " << number(bump.pan, 1) << "}";
    }
    out << "]";
  }
  out << "}\n";
  if (!scene.walls.empty()) {
    out << "walls:\n";
    for (const simcam::Wall& wall : scene.walls) {
      out << "  - {from: " << point(wall.from) << ", to: " << point(wall.to) << ", height: " << metres(wall.height)
          << material(wall.material) << "}\n";
    }
  }
  if (!scene.windows.empty()) {
    out << "windows:\n";
    for (const simcam::Window& window : scene.windows) {
      out << "  - {from: " << point(window.from) << ", to: " << point(window.to) << ", bottom: " << metres(window.bottom)
          << ", top: " << metres(window.top) << "}\n";
    }
  }
  if (!scene.floorPatches.empty()) {
    out << "floor_patches:\n";
    for (const simcam::FloorPatch& patch : scene.floorPatches) {
      out << "  - {from: " << point(patch.from) << ", to: " << point(patch.to)
          << (patch.material == simcam::Material::glossy ? "" : material(patch.material)) << "}\n";
    }
  }
  // Runs on from the boxes into the pillars: with three boxes, the first pillar takes
  // furniture[3]. The list must therefore hold the remarks of the boxes first, then those of the
  // pillars.
  std::size_t piece = 0;
  if (!scene.boxes.empty()) {
    out << "boxes:\n";
    for (const simcam::Box& box : scene.boxes) {
      out << "  - {center: " << point(box.center) << ", size: [" << metres(box.width) << ", " << metres(box.depth)
          << ", " << metres(box.height) << "], yaw: " << number(box.yaw, 1) << material(box.material) << "}"
          << note(generated.furniture, piece++)
          << "\n";
    }
  }
  if (!scene.pillars.empty()) {
    out << "pillars:\n";
    for (const simcam::Pillar& pillar : scene.pillars) {
      out << "  - {center: " << point(pillar.center) << ", radius: " << metres(pillar.radius)
          << ", height: " << metres(pillar.height) << material(pillar.material) << "}" << note(generated.furniture, piece++)
          << "\n";
    }
  }
  if (!scene.sunlight.empty()) {
    out << "sunlight:\n";
    for (const simcam::Sunlight& sun : scene.sunlight) {
      out << "  - {from: " << point(sun.from) << ", to: " << point(sun.to) << ", start: " << number(sun.time.from, 1)
          << ", end: " << number(sun.time.to, 1) << "}\n";
    }
  }
  if (!scene.objects.empty()) {
    out << "objects:\n";
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
      out << "  - " << objectText(scene.objects[i]) << note(generated.changes, i) << "\n";
    }
  }
  if (!scene.people.empty()) {
    out << "people:\n";
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      const simcam::Person& person = scene.people[i];
      // The role stands behind the id because a comment swallows the rest of its line; the
      // person's other fields follow on lines of their own.
      out << "  - id: " << person.id << note(generated.roles, i) << "\n"
          << "    height: " << metres(person.height) << "\n"
          << "    build: " << metres(person.build) << "\n"
          << "    speed: " << metres(person.speed) << "\n";
      if (person.enter > 0) out << "    enter: " << number(person.enter, 1) << "\n";
      if (person.leave >= 0) out << "    leave: " << number(person.leave, 1) << "\n";
      if (person.arms != simcam::ArmPose::swing) out << "    arms: " << armsName(person.arms) << "\n";
      if (const std::string things = carried(person.carries); !things.empty()) out << "    carries: " << things << "\n";
      // 0 means that no hand is held, so a person with that id could not be named here.
      if (person.holdsHandOf != 0) out << "    holds_hand: " << person.holdsHandOf << "\n";
      out << wardrobe(person);
      out << "    path: [";
      for (std::size_t w = 0; w < person.path.size(); ++w) out << (w > 0 ? ", " : "") << waypointText(person.path[w]);
      out << "]\n";
    }
  }
  out << "sensor: {model: " << (scene.sensor.enabled ? "on" : "off")
      << (scene.sensor.profile == simcam::SensorProfile::timeOfFlight ? ", profile: time-of-flight" : "")
      << ", seed: " << scene.sensor.seed
      << ", range: " << metres(scene.sensor.range);
  // Three decimals, since this is a share of the frames: 0.005 would vanish with two fewer. Zero
  // is left out.
  if (scene.sensor.droppedFrames > 0) out << ", dropped_frames: " << number(scene.sensor.droppedFrames, 3);
  // The scene holds seconds and the file milliseconds: 0.002 is written as 2.
  if (scene.sensor.clockJitter > 0) out << ", clock_jitter: " << number(1000 * scene.sensor.clockJitter, 1);
  out << "}\n";
  out << "pacing: " << (scene.paced ? "real-time" : "unpaced") << "\n";
  if (scene.loopSeconds > 0) out << "loop: " << number(scene.loopSeconds, 1) << "   # the scene's length\n";
  // The two maps are written only along with the main truth path; without that path they are
  // dropped even when set.
  if (!scene.truth.path.empty()) {
    out << "truth: {path: " << scene.truth.path;
    if (!scene.truth.personMapPath.empty()) out << ", person_map: " << scene.truth.personMapPath;
    if (!scene.truth.objectMapPath.empty()) out << ", object_map: " << scene.truth.objectMapPath;
    out << "}\n";
  }
  return out.str();
}

}  // namespace crowdscope::scenes
