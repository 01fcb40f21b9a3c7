/*
 * Turns the YAML text of a scene into a Scene, or reports the first mistake with its place in the
 * text. loadSceneFile checks the path and reads the file, parseScene limits the size, loadDocument
 * makes sure that there is a single document, and SceneReader then walks its tree. The readers
 * check the allowed keys of a map before they take values from it, and an optional key that is
 * missing leaves the field as its struct initialised it. Checks that compare several parts of the
 * scene, such as times against the loop, wait until those parts have been read.
 */
#include "simcam/scene_file.h"

#include <sys/stat.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "objects_reader.h"
#include "people_reader.h"
#include "yaml_reader.h"

namespace crowdscope::simcam {

namespace {


// Checks a YAML tree against the scene format and fills a Scene, naming the key
// path and line of the first thing wrong.
class SceneReader : public YamlReader {
 public:
  using YamlReader::YamlReader;

  Scene read(const YAML::Node& root) {
    Scene scene;
    // An empty file gives a null root, which means a scene made of defaults only and is no error.
    if (root.IsNull()) return scene;
    expectMap(root, "the scene");
    onlyKeys(root, "", {"camera", "floor", "walls", "boxes", "pillars", "windows", "floor_patches", "sunlight", "objects",
                        "people", "sensor", "pacing", "loop", "faults", "truth"});
    if (const YAML::Node camera = root["camera"]) readCamera(camera, scene);
    if (const YAML::Node floor = root["floor"]) scene.floor = flag(floor, "floor");
    // The limit is passed for each list by itself, so a full list of walls takes nothing away from
    // the boxes or pillars.
    forEach(root, "walls", [&](const YAML::Node& n, const std::string& path) { scene.walls.push_back(readWall(n, path)); },
            kMaxRoomShapes);
    forEach(root, "boxes", [&](const YAML::Node& n, const std::string& path) { scene.boxes.push_back(readBox(n, path)); },
            kMaxRoomShapes);
    forEach(root, "pillars", [&](const YAML::Node& n, const std::string& path) { scene.pillars.push_back(readPillar(n, path)); },
            kMaxRoomShapes);
    forEach(root, "windows", [&](const YAML::Node& n, const std::string& path) { scene.windows.push_back(readWindow(n, path)); },
            kMaxRoomShapes);
    forEach(root, "floor_patches", [&](const YAML::Node& n, const std::string& path) {
      scene.floorPatches.push_back(readFloorPatch(n, path));
    }, kMaxRoomShapes);
    forEach(root, "sunlight", [&](const YAML::Node& n, const std::string& path) {
      scene.sunlight.push_back(readSunlight(n, path));
    }, kMaxSunlight);
    // Both get this reader and the whole root rather than a node of their own: they look up their
    // keys themselves, and report mistakes under the same file name.
    scene.objects = readObjects(*this, root);
    scene.people = readPeople(*this, root);
    if (const YAML::Node sensor = root["sensor"]) readSensor(sensor, scene.sensor);
    if (const YAML::Node pacing = root["pacing"]) scene.paced = choice(pacing, "pacing", {"real-time", "unpaced"}) == "real-time";
    // 0 is allowed and means no loop as far as the check further down is concerned, which runs
    // only for a positive length.
    if (const YAML::Node loop = root["loop"]) scene.loopSeconds = number(loop, "loop", 0, 1e6);
    if (const YAML::Node faults = root["faults"]) readFaults(faults, scene.faults);
    if (const YAML::Node truth = root["truth"]) readTruth(truth, scene.truth);
    // Has to come last: it compares the people, bumps and faults read above with the loop's
    // length, wherever `loop` stands in the file.
    if (scene.loopSeconds > 0) expectWithinLoop(root, scene);
    return scene;
  }

 private:
  // What happens at or after the end of the loop never happens at all.
  void expectWithinLoop(const YAML::Node& root, const Scene& scene) const {
    // The end itself is already too late: with a loop of 60 s, a time of 59.9 passes and 60 fails.
    const auto expectBefore = [&](const YAML::Node& at, const std::string& path, double time) {
      if (time < scene.loopSeconds) return;
      std::ostringstream what;
      what << time << " s is not before the end of the loop at " << scene.loopSeconds << " s, so it never happens";
      fail(at, path, what.str());
    };
    // One index serves both the Scene and the YAML list, so readPeople must return one person per
    // entry, in the file's order.
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      const YAML::Node enter = root["people"][i]["enter"];
      // Someone without an `enter` key is passed over, as there is no line to point at.
      if (enter) expectBefore(enter, "people[" + std::to_string(i) + "].enter", scene.people[i].enter);
    }
    if (!scene.cameraBumps.empty()) {  // in the file's order, which sorting the bumps lost
      const YAML::Node bumps = root["camera"]["bumps"];
      for (std::size_t i = 0; i < bumps.size(); ++i) {
        // The time is taken from the YAML again because the sorted list may hold another bump at
        // this index: with bumps at 30 and 10 in the file, cameraBumps[0] is the one at 10, while
        // camera.bumps[0] is the one at 30.
        expectBefore(bumps[i]["time"], "camera.bumps[" + std::to_string(i) + "].time", bumps[i]["time"].as<double>());
      }
    }
    // Only the start counts. With a loop of 60 s, a span from 50 to 70 is accepted, since its
    // first 10 s do happen.
    for (std::size_t i = 0; i < scene.faults.floorHidden.size(); ++i) {
      expectBefore(root["faults"]["floor_hidden"][i]["from"], "faults.floor_hidden[" + std::to_string(i) + "].from",
                   scene.faults.floorHidden[i].from);
    }
  }

  void readCamera(const YAML::Node& node, Scene& scene) const {
    expectMap(node, "camera");
    onlyKeys(node, "camera", {"height", "tilt", "roll", "bumps"});
    CameraPose& camera = scene.camera;
    if (const YAML::Node n = node["height"]) camera.height = static_cast<float>(number(n, "camera.height", 0.2, 10));
    if (const YAML::Node n = node["tilt"]) camera.tilt = static_cast<float>(number(n, "camera.tilt", -90, 90));
    if (const YAML::Node n = node["roll"]) camera.roll = static_cast<float>(number(n, "camera.roll", -180, 180));
    // The key that forEach passes on is relative to `camera`, so the prefix is added to give the
    // full path, in the form that expectWithinLoop uses as well.
    forEach(node, "bumps", [&](const YAML::Node& n, const std::string& key) {
      scene.cameraBumps.push_back(readBump(n, "camera." + key));
    });
    // Users of the Scene get the bumps in order of time, however the file lists them. The sort is
    // stable, so bumps at the same time keep the file's order.
    std::stable_sort(scene.cameraBumps.begin(), scene.cameraBumps.end(),
                     [](const CameraBump& a, const CameraBump& b) { return a.time < b.time; });
  }

  CameraBump readBump(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"time", "tilt", "roll", "pan"});
    CameraBump bump;
    // The one key a bump must have; an angle left out keeps its initial value.
    bump.time = number(required(node, path, "time"), join(path, "time"), 0, 1e6);
    if (const YAML::Node n = node["tilt"]) bump.tilt = static_cast<float>(number(n, join(path, "tilt"), -30, 30));
    if (const YAML::Node n = node["roll"]) bump.roll = static_cast<float>(number(n, join(path, "roll"), -30, 30));
    if (const YAML::Node n = node["pan"]) bump.pan = static_cast<float>(number(n, join(path, "pan"), -30, 30));
    return bump;
  }

  // The two ends of something upright between floor points: `from` and `to`.
  void upright(const YAML::Node& node, const std::string& path, FloorPoint& from, FloorPoint& to) const {
    from = point(required(node, path, "from"), join(path, "from"));
    to = point(required(node, path, "to"), join(path, "to"));
    // An exact comparison after both points are read: it refuses a length of zero, which would
    // leave a wall or window without a direction, but no other length, however short.
    if (from.x == to.x && from.z == to.z) fail(node, path, "'from' and 'to' are the same point");
  }

  Wall readWall(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"from", "to", "height", "material"});
    Wall wall;
    // Goes first because the two ends are required, while height and material may be left out.
    upright(node, path, wall.from, wall.to);
    if (const YAML::Node n = node["height"]) wall.height = static_cast<float>(number(n, join(path, "height"), 0.01, 100));
    if (const YAML::Node n = node["material"]) wall.material = material(n, join(path, "material"));
    return wall;
  }

  Window readWindow(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"from", "to", "bottom", "top"});
    Window window;
    upright(node, path, window.from, window.to);
    if (const YAML::Node n = node["bottom"]) window.bottom = static_cast<float>(number(n, join(path, "bottom"), 0, 100));
    if (const YAML::Node n = node["top"]) window.top = static_cast<float>(number(n, join(path, "top"), 0.01, 100));
    // Compared after both keys, and also when only one of them is given, because the other's
    // default counts too: a `bottom` above the default top fails. The error points at the window's
    // node, since there may be no `top` node to point at.
    if (window.top <= window.bottom) fail(node, join(path, "top"), "must lie above 'bottom'");
    return window;
  }

  FloorPatch readFloorPatch(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"from", "to", "material"});
    FloorPatch patch;
    // The points are stored as they stand in the file, in either order, so code that uses a patch
    // cannot assume that `from` has the smaller coordinates.
    patch.from = point(required(node, path, "from"), join(path, "from"));
    patch.to = point(required(node, path, "to"), join(path, "to"));
    if (const YAML::Node n = node["material"]) patch.material = material(n, join(path, "material"));
    return patch;
  }

  Box readBox(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"center", "size", "yaw", "material"});
    Box box;
    box.center = point(required(node, path, "center"), join(path, "center"));
    // The order in the file is width, depth, height: [2, 1, 0.5] is 2 m wide, 1 m deep and 0.5 m
    // high. The lower bound keeps a side from being zero or negative.
    const auto size = numbers(required(node, path, "size"), join(path, "size"), 3,
                              "a size [width, depth, height] in metres", 0.01, 100);
    box.width = static_cast<float>(size[0]);
    box.depth = static_cast<float>(size[1]);
    box.height = static_cast<float>(size[2]);
    if (const YAML::Node n = node["yaw"]) box.yaw = static_cast<float>(number(n, join(path, "yaw"), -360, 360));
    if (const YAML::Node n = node["material"]) box.material = material(n, join(path, "material"));
    return box;
  }

  Pillar readPillar(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"center", "radius", "height", "material"});
    Pillar pillar;
    pillar.center = point(required(node, path, "center"), join(path, "center"));
    if (const YAML::Node n = node["radius"]) pillar.radius = static_cast<float>(number(n, join(path, "radius"), 0.01, 50));
    if (const YAML::Node n = node["height"]) pillar.height = static_cast<float>(number(n, join(path, "height"), 0.01, 100));
    if (const YAML::Node n = node["material"]) pillar.material = material(n, join(path, "material"));
    return pillar;
  }

  Sunlight readSunlight(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"from", "to", "start", "end"});
    Sunlight sun;
    sun.from = point(required(node, path, "from"), join(path, "from"));
    sun.to = point(required(node, path, "to"), join(path, "to"));
    // Set before the keys are looked at: without `start` the sun shines from 0, and without `end`
    // it never stops.
    sun.time = {0, kForever};
    if (const YAML::Node n = node["start"]) sun.time.from = number(n, join(path, "start"), 0, 1e6);
    if (const YAML::Node n = node["end"]) {
      sun.time.to = number(n, join(path, "end"), 0, 1e6);
      // `start` has been read by now, or is 0. Equal times fail too, so a span that is stored
      // always has some length.
      if (sun.time.to <= sun.time.from) fail(n, join(path, "end"), "must come after 'start'");
    }
    return sun;
  }

  void readSensor(const YAML::Node& node, SensorModel& sensor) const {
    expectMap(node, "sensor");
    onlyKeys(node, "sensor", {"model", "profile", "seed", "range", "effects", "dropped_frames", "clock_jitter"});
    if (const YAML::Node n = node["model"]) sensor.enabled = flag(n, "sensor.model");
    if (const YAML::Node n = node["profile"]) {
      // The position in this list is cast straight to the enum, so the names must stay in the
      // order of SensorProfile's values; a new profile has to be added in both places.
      sensor.profile = static_cast<SensorProfile>(choiceIndex(n, "sensor.profile", {"structured-light", "time-of-flight"}));
    }
    // The upper bound is the largest value that an unsigned 32-bit integer holds.
    if (const YAML::Node n = node["seed"]) sensor.seed = whole(n, "sensor.seed", 0, 4294967295.0);
    if (const YAML::Node n = node["range"]) sensor.range = static_cast<float>(number(n, "sensor.range", 0.6, 10));
    // Must follow `profile`, which decides the effects that may be named. The order of the keys in
    // the file makes no difference.
    if (const YAML::Node n = node["effects"]) readEffects(n, sensor.profile, sensor.effects);
    if (const YAML::Node n = node["dropped_frames"]) sensor.droppedFrames = number(n, "sensor.dropped_frames", 0, 0.5);
    // Given in milliseconds and stored in seconds: 3 becomes 0.003.
    if (const YAML::Node n = node["clock_jitter"]) sensor.clockJitter = number(n, "sensor.clock_jitter", 0, 3) / 1000;
  }

  // Only the effects of the scene's profile may be named.
  void readEffects(const YAML::Node& node, SensorProfile profile, SensorEffects& effects) const {
    expectMap(node, "sensor.effects");
    // The profile's name is part of the label given to onlyKeys, so that a message about an
    // unknown key can tell which set of effects applied.
    if (profile == SensorProfile::structuredLight) {
      onlyKeys(node, "sensor.effects (structured-light)", {"projector_shadow", "edge_jitter", "distance_holes", "range_fade"});
    } else {
      onlyKeys(node, "sensor.effects (time-of-flight)", {"flying_pixels", "multipath", "distance_holes", "range_fade"});
    }
    // Run for all six effects whatever the profile: a key of the other profile has been refused
    // above, so here it is simply absent and its effect keeps the initial value.
    const auto read = [&](const char* key, bool& effect) {
      if (const YAML::Node n = node[key]) effect = flag(n, std::string("sensor.effects.") + key);
    };
    read("projector_shadow", effects.projectorShadow);
    read("edge_jitter", effects.edgeJitter);
    read("flying_pixels", effects.flyingPixels);
    read("multipath", effects.multipath);
    read("distance_holes", effects.distanceHoles);
    read("range_fade", effects.rangeFade);
  }

  void readFaults(const YAML::Node& node, Faults& faults) const {
    expectMap(node, "faults");
    onlyKeys(node, "faults", {"fail_updates", "stalls", "floor_hidden"});
    forEach(node, "fail_updates", [&](const YAML::Node& n, const std::string& key) {
      const std::string path = "faults." + key;
      expectMap(n, path);
      onlyKeys(n, path, {"frame", "frames", "status"});
      FailedUpdates failure;
      // Tested before either is read, as otherwise `frame` would win and `frames` would be ignored
      // without a word.
      if (n["frame"] && n["frames"]) fail(n["frames"], join(path, "frames"), "give either 'frame' or 'frames', not both");
      if (const YAML::Node frame = n["frame"]) {
        // A single frame is stored as a range of one: `frame: 7` gives first = last = 7.
        failure.first = failure.last = whole(frame, join(path, "frame"), 1, 4294967295.0);
      } else {
        // With neither key given, the error is about `frames` being missing.
        const YAML::Node frames = required(n, path, "frames");
        const auto range = numbers(frames, join(path, "frames"), 2, "a range [first, last] of frame ids", 1, 4294967295.0);
        // The numbers arrive as doubles, and the casts below would cut off a fraction: [1.5, 4]
        // would quietly become 1 to 4. So [3, 7] and [3, 3] pass, while [7, 3] and [1.5, 4] fail.
        if (range[0] > range[1] || range[0] != std::floor(range[0]) || range[1] != std::floor(range[1])) {
          fail(frames, join(path, "frames"), "expected whole numbers [first, last] with first <= last");
        }
        failure.first = static_cast<std::uint32_t>(range[0]);
        failure.last = static_cast<std::uint32_t>(range[1]);
      }
      failure.status = whole(required(n, path, "status"), join(path, "status"), 1, 4294967295.0);
      faults.failedUpdates.push_back(failure);
    });
    forEach(node, "stalls", [&](const YAML::Node& n, const std::string& key) {
      const std::string path = "faults." + key;
      expectMap(n, path);
      onlyKeys(n, path, {"after_frame", "seconds"});
      Stall stall;
      // Unlike the frame ids of `fail_updates`, which start at 1, this may be 0.
      stall.afterFrame = whole(required(n, path, "after_frame"), join(path, "after_frame"), 0, 4294967295.0);
      stall.seconds = number(required(n, path, "seconds"), join(path, "seconds"), 0, 3600);
      faults.stalls.push_back(stall);
    });
    forEach(node, "floor_hidden", [&](const YAML::Node& n, const std::string& key) {
      const std::string path = "faults." + key;
      expectMap(n, path);
      onlyKeys(n, path, {"from", "to"});
      TimeSpan span;
      span.from = number(required(n, path, "from"), join(path, "from"), 0, 1e6);
      span.to = number(required(n, path, "to"), join(path, "to"), 0, 1e6);
      // An empty or reversed span is refused, so spans in the list have to < from nowhere.
      if (span.to <= span.from) fail(n, join(path, "to"), "must come after 'from'");
      faults.floorHidden.push_back(span);
    });
  }

  void readTruth(const YAML::Node& node, TruthOutput& truth) const {
    expectMap(node, "truth");
    onlyKeys(node, "truth", {"path", "person_map", "object_map"});
    // Required as soon as `truth` appears at all; the two maps are extras that may be left out.
    truth.path = text(required(node, "truth", "path"), "truth.path");
    if (const YAML::Node n = node["person_map"]) truth.personMapPath = text(n, "truth.person_map");
    if (const YAML::Node n = node["object_map"]) truth.objectMapPath = text(n, "truth.object_map");
  }
};

// Notes where each document of a YAML stream starts; nothing else.
class DocumentStarts : public YAML::EventHandler {
 public:
  int line = 0;  // of the last document begun, from 0
  void OnDocumentStart(const YAML::Mark& mark) override { line = mark.line; }
  // The remaining events are of no interest, but EventHandler declares them pure virtual, so they
  // need bodies.
  void OnDocumentEnd() override {}
  void OnNull(const YAML::Mark&, YAML::anchor_t) override {}
  void OnAlias(const YAML::Mark&, YAML::anchor_t) override {}
  void OnScalar(const YAML::Mark&, const std::string&, YAML::anchor_t, const std::string&) override {}
  void OnSequenceStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnSequenceEnd() override {}
  void OnMapStart(const YAML::Mark&, const std::string&, YAML::anchor_t, YAML::EmitterStyle::value) override {}
  void OnMapEnd() override {}
};

[[noreturn]] void failAt(const std::string& fileName, int line, const std::string& what) {
  throw SceneError(fileName + ":" + std::to_string(line + 1) + ": " + what);
}

// The first line that holds more than blanks, comments and document markers, or -1.
int firstLineWithContent(const std::string& text) {
  std::istringstream lines(text);
  std::string line;
  for (int number = 0; std::getline(lines, line); ++number) {
    const std::size_t start = line.find_first_not_of(" \t\r");
    // Lines that start with '%' are YAML directives and hold no content of their own.
    if (start == std::string::npos || line[start] == '#' || line[start] == '%') continue;
    const std::string rest = line.substr(start, 3);
    // A marker counts as one only when nothing but blanks follows it: "---" is skipped, while "---
    // walls" and "----" are content.
    const bool marker = (rest == "---" || rest == "...") &&
                        line.find_first_not_of(" \t\r", start + 3) == std::string::npos;
    if (!marker) return number;
  }
  return -1;
}

// The one YAML document of a scene file. YAML would quietly drop what follows
// the first document, and read a line it cannot make sense of at the top as
// nothing at all: both are errors here, since they are usually typing mistakes.
YAML::Node loadDocument(const std::string& text, const std::string& fileName) {
  YAML::Node root;
  try {
    root = YAML::Load(text);
    if (root.IsNull()) {
      const int line = firstLineWithContent(text);
      // A null root is fine only for a text without content, where the line is -1. With content,
      // the null root is returned to nobody and the first such line is named.
      if (line >= 0) failAt(fileName, line, "this line reads as no scene at all (a comment that lost its '#'?)");
      return root;
    }
    // Only the start of a second document is looked for: this reader would go
    // on for ever on a line it cannot make sense of.
    std::istringstream stream(text);
    // YAML::Load returned the first document only, so the text is parsed a second time for its
    // events. The first call passes over the scene itself; the second returns true only if another
    // document begins, and `starts.line` then holds that one's line.
    YAML::Parser parser(stream);
    DocumentStarts starts;
    parser.HandleNextDocument(starts);
    if (parser.HandleNextDocument(starts)) {
      failAt(fileName, starts.line, "more after the end of the scene (a second YAML document, or text after '...')");
    }
  } catch (const YAML::DeepRecursion& e) {
    // DeepRecursion derives from ParserException, so it has to be caught first, or its depth would
    // be lost in the general message.
    failAt(fileName, e.mark.line, "nested deeper than the YAML reader allows (" + std::to_string(e.depth()) + " levels)");
  } catch (const YAML::ParserException& e) {
    failAt(fileName, e.mark.line, "not valid YAML: " + e.msg);
  }
  return root;
}

void expectSmallEnough(const std::string& fileName, std::uintmax_t bytes) {
  // A text of exactly the limit is still accepted.
  if (bytes <= kMaxSceneFileBytes) return;
  throw SceneError(fileName + ": " + std::to_string(bytes) + " bytes, more than the " +
                   std::to_string(kMaxSceneFileBytes) + " that a scene file may hold");
}

}  // namespace

Scene parseScene(const std::string& text, const std::string& fileName) {
  // Repeated for text that loadSceneFile has measured already: this covers callers who pass text
  // directly, and a file that grew between being measured and being read.
  expectSmallEnough(fileName, text.size());
  return SceneReader(fileName).read(loadDocument(text, fileName));
}

Scene loadSceneFile(const std::string& path) {
  // Looked at before it is opened: opening a named pipe would wait for a writer.
  struct stat file {};
  // stat follows symbolic links, so a link to a regular file is accepted.
  if (stat(path.c_str(), &file) != 0) throw SceneError(path + ": cannot open the scene file: " + std::strerror(errno));
  // The next test would refuse a folder as well; this one comes first to give it a clearer
  // message.
  if (S_ISDIR(file.st_mode)) throw SceneError(path + ": is a folder, not a scene file");
  if (!S_ISREG(file.st_mode)) throw SceneError(path + ": is not a regular file, so it cannot be a scene file");
  // Measured before reading, so that a huge file is refused without being loaded into memory.
  expectSmallEnough(path, static_cast<std::uintmax_t>(file.st_size));
  std::ifstream in(path);
  // Still possible after stat has succeeded, for instance when the file may not be read by this
  // user.
  if (!in) throw SceneError(path + ": cannot open the scene file: " + std::strerror(errno));
  std::stringstream text;
  // An empty file sets the failbit of `text`, not of `in`. That is not treated as an error: the
  // string is empty and gives the default values of a Scene.
  text << in.rdbuf();
  if (in.bad()) throw SceneError(path + ": cannot read the scene file");
  return parseScene(text.str(), path);
}

// Takes the same way as a file, so a mistake in the built-in text throws too, with this label in
// place of a file name.
Scene defaultScene() { return parseScene(defaultSceneText(), "the built-in default scene"); }

}  // namespace crowdscope::simcam
