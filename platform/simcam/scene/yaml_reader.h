// Reading the values of a scene file, each checked, with errors that name the
// file, the line and the key path of the first thing wrong (SceneError).
#pragma once

#include <yaml-cpp/yaml.h>

#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "simcam/scene.h"
#include "simcam/scene_file.h"

namespace crowdscope::simcam {

// A value quoted in an error line: its start alone when it is long, so that a
// runaway value does not make a runaway line.
inline std::string shortened(const std::string& value) {
  constexpr std::size_t kShown = 40;
  // A value of 45 characters becomes its first 40 followed by "... (45 characters)"; one of
  // exactly 40 is shown whole.
  return value.size() <= kShown ? value : value.substr(0, kShown) + "... (" + std::to_string(value.size()) + " characters)";
}

inline std::string quoted(const std::string& value) { return "'" + shortened(value) + "'"; }

// Holds nothing but the file name for its messages. Each reading method takes a node and its key
// path and either returns a checked value or ends in fail(), so callers never see a bad value.
class YamlReader {
 public:
  explicit YamlReader(std::string fileName) : fileName_(std::move(fileName)) {}

  [[noreturn]] void fail(const YAML::Node& at, const std::string& path, const std::string& what) const {
    std::ostringstream message;
    // yaml-cpp counts lines from 0, editors from 1. An empty path stands for the top of the file
    // and drops out of the message.
    message << fileName_ << ':' << at.Mark().line + 1 << ": " << (path.empty() ? "" : path + ": ") << what;
    throw SceneError(message.str());
  }

  static std::string describe(const YAML::Node& node) {
    if (node.IsScalar()) return quoted(node.Scalar());
    if (node.IsSequence()) return "a list";
    if (node.IsMap()) return "a mapping";
    // A null value, such as a key with nothing after it, ends up here.
    return "nothing";
  }

  void expectMap(const YAML::Node& node, const std::string& path) const {
    if (!node.IsMap()) fail(node, path, "expected a mapping of keys, got " + describe(node));
  }

  // Also refuses a key given twice, of which YAML would quietly keep one.
  void onlyKeys(const YAML::Node& map, const std::string& path, std::initializer_list<const char*> known) const {
    // The node must already be known to be a mapping, which expectMap checks.
    std::set<std::string> seen;
    for (const auto& entry : map) {
      const std::string key = entry.first.Scalar();
      // The error is placed at the second occurrence, since the first one went into the set
      // without trouble.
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

  // Builds the dotted path for messages: "room" and "width" give "room.width", while an empty path
  // gives just "width".
  static std::string join(const std::string& path, const std::string& key) { return path.empty() ? key : path + "." + key; }

  double number(const YAML::Node& node, const std::string& path, double low, double high) const {
    double value = 0;
    // YAML also accepts .inf and .nan as numbers. NaN has to be refused here because it would pass
    // both range comparisons below.
    if (!node.IsScalar() || !YAML::convert<double>::decode(node, value) || !std::isfinite(value)) {
      fail(node, path, "expected a number, got " + describe(node));
    }
    // Both bounds are allowed values.
    if (value < low || value > high) {
      std::ostringstream range;
      range << "expected a number from " << low << " to " << high << ", got " << shortened(node.Scalar());
      fail(node, path, range.str());
    }
    return value;
  }

  // The range must lie within 0 to 4294967295, as the cast at the end is undefined for values
  // outside the result type.
  std::uint32_t whole(const YAML::Node& node, const std::string& path, double low, double high) const {
    const double value = number(node, path, low, high);
    // Judged by value, not by spelling: 3.0 is accepted as 3, while 3.5 is refused.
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
    // The index is in range whenever it is returned, because choiceIndex throws when nothing
    // matches.
    return *(options.begin() + choiceIndex(node, path, options));
  }

  // The position of the node's value among `options`.
  std::size_t choiceIndex(const YAML::Node& node, const std::string& path,
                          std::initializer_list<const char*> options) const {
    // Collects the options passed over, so by the time none has matched it names them all for the
    // error. The match is exact, including case.
    std::string list;
    std::size_t index = 0;
    for (const char* option : options) {
      if (node.IsScalar() && node.Scalar() == option) return index;
      list += (list.empty() ? "" : " or ") + std::string(option);
      ++index;
    }
    fail(node, path, "expected " + list + ", got " + describe(node));
  }

  // In the order of the Material enumeration.
  Material material(const YAML::Node& node, const std::string& path) const {
    // The names must stay in step with the enumeration, as the position alone becomes the value:
    // "glossy" is at index 2 and gives the enumerator numbered 2.
    return static_cast<Material>(choiceIndex(node, path, {"matte", "dark", "glossy", "glass"}));
  }

  std::string text(const YAML::Node& node, const std::string& path) const {
    // A length of exactly kMaxPathLength passes. Whether the file exists is not looked at here.
    if (!node.IsScalar() || node.Scalar().empty() || node.Scalar().size() > kMaxPathLength) {
      fail(node, path, "expected a file path of at most " + std::to_string(kMaxPathLength) + " characters, got " +
                           describe(node));
    }
    return node.Scalar();
  }

  const YAML::Node required(const YAML::Node& map, const std::string& path, const char* key) const {
    const YAML::Node value = map[key];
    // Only an absent key fails here, reported at the mapping because a missing node has no line of
    // its own. A key with a null value is returned, and the method that reads it then refuses it.
    if (!value) fail(map, path, std::string("the key '") + key + "' is missing");
    return value;
  }

  std::vector<double> numbers(const YAML::Node& node, const std::string& path, std::size_t count,
                              const char* shape, double low, double high) const {
    // The length is checked first, so that the indexing below stays inside the list.
    if (!node.IsSequence() || node.size() != count) fail(node, path, std::string("expected ") + shape + ", got " + describe(node));
    std::vector<double> values;
    // The elements share one range and the list's own path, so an error in the second names the
    // list without an index.
    for (std::size_t i = 0; i < count; ++i) values.push_back(number(node[i], path, low, high));
    return values;
  }

  FloorPoint point(const YAML::Node& node, const std::string& path) const {
    // The order is x, then z: [1.5, -2] gives x = 1.5 and z = -2.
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
    // The key serves as the whole path, so messages name the list without the path of the mapping
    // around it.
    const YAML::Node list = map[key];
    if (!list || list.IsNull()) return;  // a key with nothing after it: an empty list
    if (!list.IsSequence()) fail(list, key, "expected a list, got " + describe(list));
    // The limit is checked before the first call of read, so an oversized list is refused without
    // any entry being processed.
    expectAtMost(list, key, limit);
    // Entries are numbered from 0, so the first entry of "people" is reported as "people[0]".
    for (std::size_t i = 0; i < list.size(); ++i) read(list[i], std::string(key) + "[" + std::to_string(i) + "]");
  }

 private:
  std::string fileName_;
};

}  // namespace crowdscope::simcam
