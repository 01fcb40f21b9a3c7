/*
 * Turns the scene file's 'objects' list into moving objects, refusing values that the drawing code
 * could not work with. The kind is read first, as it decides which keys are allowed and how the
 * shape is given; the keys shared by the kinds follow. Keyframes come last, because they continue
 * from the entry time and starting place read before them.
 */
#include "objects_reader.h"

#include <string>

namespace crowdscope::simcam {

namespace {

class ObjectsReader {
 public:
  explicit ObjectsReader(const YamlReader& reader) : r_(reader) {}

  std::vector<MovingObject> read(const YAML::Node& root) const {
    std::vector<MovingObject> objects;
    r_.forEach(root, "objects", [&](const YAML::Node& n, const std::string& path) { objects.push_back(object(n, path)); },
               kMaxRoomShapes);
    return objects;
  }

 private:
  MovingObject object(const YAML::Node& node, const std::string& path) const {
    r_.expectMap(node, path);
    MovingObject object;
    // The index is cast straight to the enum, so these names must stand in the order of
    // ObjectKind.
    object.kind = static_cast<ObjectKind>(r_.choiceIndex(r_.required(node, path, "kind"), YamlReader::join(path, "kind"),
                                                         {"box", "door", "curtain"}));
    // A key missing from its kind's list is refused, so a new key must be added there as well as
    // read. The shared ones, such as 'material' and 'moves', stand in all three lists.
    switch (object.kind) {
      case ObjectKind::box:
        r_.onlyKeys(node, path, {"kind", "size", "at", "yaw", "material", "enter", "leave", "moves"});
        box(node, path, object);
        break;
      case ObjectKind::door:
        r_.onlyKeys(node, path, {"kind", "hinge", "edge", "height", "open", "material", "enter", "leave", "moves"});
        hinged(node, path, "hinge", "edge", 2.0f, object);
        break;
      case ObjectKind::curtain:
        r_.onlyKeys(node, path, {"kind", "from", "to", "height", "open", "material", "enter", "leave", "moves"});
        hinged(node, path, "from", "to", 2.4f, object);
        break;
    }
    if (const YAML::Node n = node["material"]) object.material = r_.material(n, YamlReader::join(path, "material"));
    if (const YAML::Node n = node["enter"]) object.enter = r_.number(n, YamlReader::join(path, "enter"), 0, 1e6);
    if (const YAML::Node n = node["leave"]) {
      object.leave = r_.number(n, YamlReader::join(path, "leave"), 0, 1e6);
      // With both at 5 s the object would never be present, as it is gone at 'leave' itself.
      if (object.leave <= object.enter) r_.fail(n, YamlReader::join(path, "leave"), "must come after 'enter'");
    }
    moves(node, path, object);
    return object;
  }

  void box(const YAML::Node& node, const std::string& path, MovingObject& object) const {
    // The order is width, depth, height, so the height comes last, not second.
    const auto size = r_.numbers(r_.required(node, path, "size"), YamlReader::join(path, "size"), 3,
                                 "a size [width, depth, height] in metres", 0.01, 100);
    object.width = static_cast<float>(size[0]);
    object.depth = static_cast<float>(size[1]);
    object.height = static_cast<float>(size[2]);
    object.start.at = r_.point(r_.required(node, path, "at"), YamlReader::join(path, "at"));
    if (const YAML::Node n = node["yaw"]) object.start.yaw = static_cast<float>(r_.number(n, YamlReader::join(path, "yaw"), -360, 360));
  }

  // A door (hinge and free edge) or a curtain (the end it is drawn back to, and
  // the other).
  void hinged(const YAML::Node& node, const std::string& path, const char* fixed, const char* free, float height,
              MovingObject& object) const {
    object.from = r_.point(r_.required(node, path, fixed), YamlReader::join(path, fixed));
    object.to = r_.point(r_.required(node, path, free), YamlReader::join(path, free));
    // shapesOf divides by the distance between the two points to get a curtain's direction, so it
    // must not be zero.
    if (object.from.x == object.to.x && object.from.z == object.to.z) {
      r_.fail(node, path, std::string("'") + fixed + "' and '" + free + "' are the same point");
    }
    object.height = height;
    if (const YAML::Node n = node["height"]) object.height = static_cast<float>(r_.number(n, YamlReader::join(path, "height"), 0.1, 10));
    // The kind must be set by now, as it decides the range of 'open'.
    if (const YAML::Node n = node["open"]) object.start.open = open(n, YamlReader::join(path, "open"), object.kind);
  }

  float open(const YAML::Node& node, const std::string& path, ObjectKind kind) const {
    // Degrees for a door, where the sign chooses the way it swings; for a curtain the share drawn
    // back, from 0 (closed) to 1.
    return static_cast<float>(kind == ObjectKind::door ? r_.number(node, path, -180, 180) : r_.number(node, path, 0, 1));
  }

  // Each keyframe names what changes; the rest stays as it was.
  void moves(const YAML::Node& node, const std::string& path, MovingObject& object) const {
    double last = object.enter;
    // Kept across the keyframes, so what one changes carries over to the next. A box starting at
    // yaw 30 whose first keyframe gives just 'at' keeps yaw 30, and a second giving just 'yaw'
    // keeps that new 'at'.
    ObjectPlace place = object.start;
    r_.forEach(node, "moves", [&](const YAML::Node& n, const std::string& key) {
      const std::string at = YamlReader::join(path, key);
      r_.expectMap(n, at);
      if (object.kind == ObjectKind::box) {
        r_.onlyKeys(n, at, {"time", "at", "yaw"});
        if (const YAML::Node p = n["at"]) place.at = r_.point(p, YamlReader::join(at, "at"));
        if (const YAML::Node y = n["yaw"]) place.yaw = static_cast<float>(r_.number(y, YamlReader::join(at, "yaw"), -360, 360));
      } else {
        r_.onlyKeys(n, at, {"time", "open"});
        if (const YAML::Node o = n["open"]) place.open = open(o, YamlReader::join(at, "open"), object.kind);
      }
      const YAML::Node time = r_.required(n, at, "time");
      const double t = r_.number(time, YamlReader::join(at, "time"), 0, 1e6);
      // Strictly rising times keep the span that placeAt divides by above zero. With 'enter' at 2,
      // a first keyframe at 2 is refused, and so is a second one at 5 after another at 5.
      if (t <= last) r_.fail(time, YamlReader::join(at, "time"), "must come after 'enter' and the keyframe before");
      // Stores the complete place, not just the change, so later code needs no look back at
      // earlier keyframes.
      object.moves.push_back({t, place});
      last = t;
    });
  }

  // Only referred to, so the YamlReader must outlive this object; readObjects uses it within a
  // single call.
  const YamlReader& r_;
};

}  // namespace

std::vector<MovingObject> readObjects(const YamlReader& reader, const YAML::Node& root) { return ObjectsReader(reader).read(root); }

}  // namespace crowdscope::simcam
