#include "simcam/scene_file.h"

#include <sys/stat.h>
#include <yaml-cpp/depthguard.h>
#include <yaml-cpp/eventhandler.h>
#include <yaml-cpp/yaml.h>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <set>
#include <sstream>

namespace crowdscope::simcam {

namespace {

// A value quoted in an error line: its start alone when it is long, so that a
// runaway value does not make a runaway line.
std::string shortened(const std::string& value) {
  constexpr std::size_t kShown = 40;
  return value.size() <= kShown ? value : value.substr(0, kShown) + "... (" + std::to_string(value.size()) + " characters)";
}

std::string quoted(const std::string& value) { return "'" + shortened(value) + "'"; }

// Checks a YAML tree against the scene format and fills a Scene, naming the key
// path and line of the first thing wrong.
class SceneReader {
 public:
  explicit SceneReader(std::string fileName) : fileName_(std::move(fileName)) {}

  Scene read(const YAML::Node& root) {
    Scene scene;
    if (root.IsNull()) return scene;
    expectMap(root, "the scene");
    onlyKeys(root, "", {"camera", "floor", "walls", "boxes", "pillars", "people", "sensor", "pacing", "loop",
                        "faults", "truth"});
    if (const YAML::Node camera = root["camera"]) readCamera(camera, scene.camera);
    if (const YAML::Node floor = root["floor"]) scene.floor = flag(floor, "floor");
    forEach(root, "walls", [&](const YAML::Node& n, const std::string& path) { scene.walls.push_back(readWall(n, path)); },
            kMaxRoomShapes);
    forEach(root, "boxes", [&](const YAML::Node& n, const std::string& path) { scene.boxes.push_back(readBox(n, path)); },
            kMaxRoomShapes);
    forEach(root, "pillars", [&](const YAML::Node& n, const std::string& path) { scene.pillars.push_back(readPillar(n, path)); },
            kMaxRoomShapes);
    std::set<int> ids;
    forEach(root, "people", [&](const YAML::Node& n, const std::string& path) {
      Person person = readPerson(n, path, static_cast<int>(scene.people.size()) + 1);
      if (!ids.insert(person.id).second) fail(n, path + ".id", "the id " + std::to_string(person.id) + " is used twice");
      scene.people.push_back(person);
    });
    if (const YAML::Node sensor = root["sensor"]) readSensor(sensor, scene.sensor);
    if (const YAML::Node pacing = root["pacing"]) scene.paced = choice(pacing, "pacing", {"real-time", "unpaced"}) == "real-time";
    if (const YAML::Node loop = root["loop"]) scene.loopSeconds = number(loop, "loop", 0, 1e6);
    if (const YAML::Node faults = root["faults"]) readFaults(faults, scene.faults);
    if (const YAML::Node truth = root["truth"]) readTruth(truth, scene.truth);
    if (scene.loopSeconds > 0) expectWithinLoop(root, scene);
    return scene;
  }

 private:
  // What happens at or after the end of the loop never happens at all.
  void expectWithinLoop(const YAML::Node& root, const Scene& scene) const {
    const auto expectBefore = [&](const YAML::Node& at, const std::string& path, double time) {
      if (time < scene.loopSeconds) return;
      std::ostringstream what;
      what << time << " s is not before the end of the loop at " << scene.loopSeconds << " s, so it never happens";
      fail(at, path, what.str());
    };
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      const YAML::Node enter = root["people"][i]["enter"];
      if (enter) expectBefore(enter, "people[" + std::to_string(i) + "].enter", scene.people[i].enter);
    }
    for (std::size_t i = 0; i < scene.faults.floorHidden.size(); ++i) {
      expectBefore(root["faults"]["floor_hidden"][i]["from"], "faults.floor_hidden[" + std::to_string(i) + "].from",
                   scene.faults.floorHidden[i].from);
    }
  }

  [[noreturn]] void fail(const YAML::Node& at, const std::string& path, const std::string& what) const {
    std::ostringstream message;
    message << fileName_ << ':' << at.Mark().line + 1 << ": " << (path.empty() ? "" : path + ": ") << what;
    throw SceneError(message.str());
  }

  static std::string describe(const YAML::Node& node) {
    if (node.IsScalar()) return quoted(node.Scalar());
    if (node.IsSequence()) return "a list";
    if (node.IsMap()) return "a mapping";
    return "nothing";
  }

  void expectMap(const YAML::Node& node, const std::string& path) const {
    if (!node.IsMap()) fail(node, path, "expected a mapping of keys, got " + describe(node));
  }

  // Also refuses a key given twice, of which YAML would quietly keep one.
  void onlyKeys(const YAML::Node& map, const std::string& path, std::initializer_list<const char*> known) const {
    std::set<std::string> seen;
    for (const auto& entry : map) {
      const std::string key = entry.first.Scalar();
      if (!seen.insert(key).second) fail(entry.first, path, "the key " + quoted(key) + " is given twice");
      bool found = false;
      std::string list;
      for (const char* k : known) {
        found = found || key == k;
        list += (list.empty() ? "" : ", ") + std::string(k);
      }
      if (!found) fail(entry.first, path, "unknown key " + quoted(key) + " (known keys: " + list + ")");
    }
  }

  static std::string join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

  double number(const YAML::Node& node, const std::string& path, double low, double high) const {
    double value = 0;
    if (!node.IsScalar() || !YAML::convert<double>::decode(node, value) || !std::isfinite(value)) {
      fail(node, path, "expected a number, got " + describe(node));
    }
    if (value < low || value > high) {
      std::ostringstream range;
      range << "expected a number from " << low << " to " << high << ", got " << shortened(node.Scalar());
      fail(node, path, range.str());
    }
    return value;
  }

  std::uint32_t whole(const YAML::Node& node, const std::string& path, double low, double high) const {
    const double value = number(node, path, low, high);
    if (value != std::floor(value)) fail(node, path, "expected a whole number, got " + shortened(node.Scalar()));
    return static_cast<std::uint32_t>(value);
  }

  bool flag(const YAML::Node& node, const std::string& path) const {
    bool value = false;
    if (!node.IsScalar() || !YAML::convert<bool>::decode(node, value)) {
      fail(node, path, "expected true or false, got " + describe(node));
    }
    return value;
  }

  std::string choice(const YAML::Node& node, const std::string& path, std::initializer_list<const char*> options) const {
    std::string list;
    for (const char* option : options) {
      if (node.IsScalar() && node.Scalar() == option) return option;
      list += (list.empty() ? "" : " or ") + std::string(option);
    }
    fail(node, path, "expected " + list + ", got " + describe(node));
  }

  std::string text(const YAML::Node& node, const std::string& path) const {
    if (!node.IsScalar() || node.Scalar().empty() || node.Scalar().size() > kMaxPathLength) {
      fail(node, path, "expected a file path of at most " + std::to_string(kMaxPathLength) + " characters, got " +
                           describe(node));
    }
    return node.Scalar();
  }

  const YAML::Node required(const YAML::Node& map, const std::string& path, const char* key) const {
    const YAML::Node value = map[key];
    if (!value) fail(map, path, std::string("the key '") + key + "' is missing");
    return value;
  }

  std::vector<double> numbers(const YAML::Node& node, const std::string& path, std::size_t count,
                              const char* shape, double low, double high) const {
    if (!node.IsSequence() || node.size() != count) fail(node, path, std::string("expected ") + shape + ", got " + describe(node));
    std::vector<double> values;
    for (std::size_t i = 0; i < count; ++i) values.push_back(number(node[i], path, low, high));
    return values;
  }

  FloorPoint point(const YAML::Node& node, const std::string& path) const {
    const auto xz = numbers(node, path, 2, "a floor point [x, z] in metres", -1000, 1000);
    return {static_cast<float>(xz[0]), static_cast<float>(xz[1])};
  }

  void expectAtMost(const YAML::Node& list, const std::string& path, std::size_t limit) const {
    if (list.size() > limit) {
      fail(list, path, std::to_string(list.size()) + " entries, more than the " + std::to_string(limit) +
                           " that a scene may hold here");
    }
  }

  template <class Read>
  void forEach(const YAML::Node& map, const char* key, Read read, std::size_t limit = kMaxListEntries) const {
    const YAML::Node list = map[key];
    if (!list || list.IsNull()) return;  // a key with nothing after it: an empty list
    if (!list.IsSequence()) fail(list, key, "expected a list, got " + describe(list));
    expectAtMost(list, key, limit);
    for (std::size_t i = 0; i < list.size(); ++i) read(list[i], std::string(key) + "[" + std::to_string(i) + "]");
  }

  void readCamera(const YAML::Node& node, CameraPose& camera) const {
    expectMap(node, "camera");
    onlyKeys(node, "camera", {"height", "tilt", "roll"});
    if (const YAML::Node n = node["height"]) camera.height = static_cast<float>(number(n, "camera.height", 0.2, 10));
    if (const YAML::Node n = node["tilt"]) camera.tilt = static_cast<float>(number(n, "camera.tilt", -90, 90));
    if (const YAML::Node n = node["roll"]) camera.roll = static_cast<float>(number(n, "camera.roll", -180, 180));
  }

  Wall readWall(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"from", "to", "height"});
    Wall wall;
    wall.from = point(required(node, path, "from"), join(path, "from"));
    wall.to = point(required(node, path, "to"), join(path, "to"));
    if (wall.from.x == wall.to.x && wall.from.z == wall.to.z) fail(node, path, "'from' and 'to' are the same point");
    if (const YAML::Node n = node["height"]) wall.height = static_cast<float>(number(n, join(path, "height"), 0.01, 100));
    return wall;
  }

  Box readBox(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"center", "size", "yaw"});
    Box box;
    box.center = point(required(node, path, "center"), join(path, "center"));
    const auto size = numbers(required(node, path, "size"), join(path, "size"), 3,
                              "a size [width, depth, height] in metres", 0.01, 100);
    box.width = static_cast<float>(size[0]);
    box.depth = static_cast<float>(size[1]);
    box.height = static_cast<float>(size[2]);
    if (const YAML::Node n = node["yaw"]) box.yaw = static_cast<float>(number(n, join(path, "yaw"), -360, 360));
    return box;
  }

  Pillar readPillar(const YAML::Node& node, const std::string& path) const {
    expectMap(node, path);
    onlyKeys(node, path, {"center", "radius", "height"});
    Pillar pillar;
    pillar.center = point(required(node, path, "center"), join(path, "center"));
    if (const YAML::Node n = node["radius"]) pillar.radius = static_cast<float>(number(n, join(path, "radius"), 0.01, 50));
    if (const YAML::Node n = node["height"]) pillar.height = static_cast<float>(number(n, join(path, "height"), 0.01, 100));
    return pillar;
  }

  Waypoint readWaypoint(const YAML::Node& node, const std::string& path) const {
    if (node.IsSequence()) return {point(node, path), 0};
    if (!node.IsMap()) fail(node, path, "expected a floor point [x, z] or {at: [x, z], wait: seconds}, got " + describe(node));
    onlyKeys(node, path, {"at", "wait"});
    Waypoint waypoint;
    waypoint.at = point(required(node, path, "at"), join(path, "at"));
    if (const YAML::Node n = node["wait"]) waypoint.wait = number(n, join(path, "wait"), 0, 1e6);
    return waypoint;
  }

  Person readPerson(const YAML::Node& node, const std::string& path, int defaultId) const {
    expectMap(node, path);
    onlyKeys(node, path, {"id", "height", "build", "speed", "enter", "leave", "repeat", "path"});
    Person person;
    person.id = defaultId;
    if (const YAML::Node n = node["id"]) person.id = static_cast<int>(whole(n, join(path, "id"), 1, 65535));
    if (const YAML::Node n = node["height"]) person.height = static_cast<float>(number(n, join(path, "height"), 0.5, 2.5));
    if (const YAML::Node n = node["build"]) person.build = static_cast<float>(number(n, join(path, "build"), 0.5, 2));
    if (const YAML::Node n = node["speed"]) person.speed = static_cast<float>(number(n, join(path, "speed"), 0.05, 10));
    if (const YAML::Node n = node["enter"]) person.enter = number(n, join(path, "enter"), 0, 1e6);
    if (const YAML::Node n = node["leave"]) {
      person.leave = number(n, join(path, "leave"), 0, 1e6);
      if (person.leave <= person.enter) fail(n, join(path, "leave"), "must come after 'enter'");
    }
    if (const YAML::Node n = node["repeat"]) person.repeat = flag(n, join(path, "repeat"));
    const YAML::Node list = required(node, path, "path");
    const std::string listPath = join(path, "path");
    if (!list.IsSequence() || list.size() == 0) fail(list, listPath, "expected a list of waypoints, got " + describe(list));
    expectAtMost(list, listPath, kMaxListEntries);
    for (std::size_t i = 0; i < list.size(); ++i) {
      person.path.push_back(readWaypoint(list[i], listPath + "[" + std::to_string(i) + "]"));
    }
    bool takesTime = person.leave >= 0 || person.repeat;
    for (std::size_t i = 0; i < person.path.size(); ++i) {
      takesTime = takesTime || person.path[i].wait > 0 ||
                  (i > 0 && (person.path[i].at.x != person.path[0].at.x || person.path[i].at.z != person.path[0].at.z));
    }
    if (!takesTime) fail(list, listPath, "the person would leave at once: give a 'wait', a 'leave' time or more waypoints");
    return person;
  }

  void readSensor(const YAML::Node& node, SensorModel& sensor) const {
    expectMap(node, "sensor");
    onlyKeys(node, "sensor", {"model", "seed", "range"});
    if (const YAML::Node n = node["model"]) sensor.enabled = flag(n, "sensor.model");
    if (const YAML::Node n = node["seed"]) sensor.seed = whole(n, "sensor.seed", 0, 4294967295.0);
    if (const YAML::Node n = node["range"]) sensor.range = static_cast<float>(number(n, "sensor.range", 0.6, 10));
  }

  void readFaults(const YAML::Node& node, Faults& faults) const {
    expectMap(node, "faults");
    onlyKeys(node, "faults", {"fail_updates", "stalls", "floor_hidden"});
    forEach(node, "fail_updates", [&](const YAML::Node& n, const std::string& key) {
      const std::string path = "faults." + key;
      expectMap(n, path);
      onlyKeys(n, path, {"frame", "frames", "status"});
      FailedUpdates failure;
      if (n["frame"] && n["frames"]) fail(n["frames"], join(path, "frames"), "give either 'frame' or 'frames', not both");
      if (const YAML::Node frame = n["frame"]) {
        failure.first = failure.last = whole(frame, join(path, "frame"), 1, 4294967295.0);
      } else {
        const YAML::Node frames = required(n, path, "frames");
        const auto range = numbers(frames, join(path, "frames"), 2, "a range [first, last] of frame ids", 1, 4294967295.0);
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
      if (span.to <= span.from) fail(n, join(path, "to"), "must come after 'from'");
      faults.floorHidden.push_back(span);
    });
  }

  void readTruth(const YAML::Node& node, TruthOutput& truth) const {
    expectMap(node, "truth");
    onlyKeys(node, "truth", {"path", "person_map"});
    truth.path = text(required(node, "truth", "path"), "truth.path");
    if (const YAML::Node n = node["person_map"]) truth.personMapPath = text(n, "truth.person_map");
  }

  std::string fileName_;
};

// Notes where each document of a YAML stream starts; nothing else.
class DocumentStarts : public YAML::EventHandler {
 public:
  int line = 0;  // of the last document begun, from 0
  void OnDocumentStart(const YAML::Mark& mark) override { line = mark.line; }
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
    if (start == std::string::npos || line[start] == '#' || line[start] == '%') continue;
    const std::string rest = line.substr(start, 3);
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
      if (line >= 0) failAt(fileName, line, "this line reads as no scene at all (a comment that lost its '#'?)");
      return root;
    }
    // Only the start of a second document is looked for: this reader would go
    // on for ever on a line it cannot make sense of.
    std::istringstream stream(text);
    YAML::Parser parser(stream);
    DocumentStarts starts;
    parser.HandleNextDocument(starts);
    if (parser.HandleNextDocument(starts)) {
      failAt(fileName, starts.line, "more after the end of the scene (a second YAML document, or text after '...')");
    }
  } catch (const YAML::DeepRecursion& e) {
    failAt(fileName, e.mark.line, "nested deeper than the YAML reader allows (" + std::to_string(e.depth()) + " levels)");
  } catch (const YAML::ParserException& e) {
    failAt(fileName, e.mark.line, "not valid YAML: " + e.msg);
  }
  return root;
}

void expectSmallEnough(const std::string& fileName, std::uintmax_t bytes) {
  if (bytes <= kMaxSceneFileBytes) return;
  throw SceneError(fileName + ": " + std::to_string(bytes) + " bytes, more than the " +
                   std::to_string(kMaxSceneFileBytes) + " that a scene file may hold");
}

}  // namespace

Scene parseScene(const std::string& text, const std::string& fileName) {
  expectSmallEnough(fileName, text.size());
  return SceneReader(fileName).read(loadDocument(text, fileName));
}

Scene loadSceneFile(const std::string& path) {
  // Looked at before it is opened: opening a named pipe would wait for a writer.
  struct stat file {};
  if (stat(path.c_str(), &file) != 0) throw SceneError(path + ": cannot open the scene file: " + std::strerror(errno));
  if (S_ISDIR(file.st_mode)) throw SceneError(path + ": is a folder, not a scene file");
  if (!S_ISREG(file.st_mode)) throw SceneError(path + ": is not a regular file, so it cannot be a scene file");
  expectSmallEnough(path, static_cast<std::uintmax_t>(file.st_size));
  std::ifstream in(path);
  if (!in) throw SceneError(path + ": cannot open the scene file: " + std::strerror(errno));
  std::stringstream text;
  text << in.rdbuf();
  if (in.bad()) throw SceneError(path + ": cannot read the scene file");
  return parseScene(text.str(), path);
}

Scene defaultScene() { return parseScene(defaultSceneText(), "the built-in default scene"); }

}  // namespace crowdscope::simcam
