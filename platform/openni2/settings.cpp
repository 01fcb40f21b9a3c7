#include "settings.h"

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <set>

namespace crowdscope::openni2 {

namespace {

constexpr char kFileName[] = "openni2.yaml";

[[noreturn]] void fail(const std::string& file, const YAML::Node& at, const std::string& what) {
  throw SettingsError(file + ":" + std::to_string(at.Mark().line + 1) + ": " + what);
}

std::string scalar(const std::string& file, const YAML::Node& value, const std::string& key) {
  if (!value.IsScalar()) fail(file, value, key + ": expected a single value");
  return value.Scalar();
}

}  // namespace

Settings readSettings(const char* configDir) {
  Settings settings;
  if (configDir == nullptr) return settings;
  const std::filesystem::path folder(configDir);
  const std::filesystem::path path = folder / kFileName;
  if (!std::filesystem::exists(path)) return settings;
  const std::string file = path.string();

  YAML::Node root;
  try {
    root = YAML::LoadFile(file);
  } catch (const YAML::BadFile&) {
    throw SettingsError(file + ": cannot be read");
  } catch (const YAML::Exception& error) {
    throw SettingsError(file + ":" + std::to_string(error.mark.line + 1) + ": " + error.msg);
  }
  if (root.IsNull()) return settings;
  if (!root.IsMap()) fail(file, root, "expected keys such as 'uri: DEVICE'");

  std::set<std::string> seen;
  for (const auto& entry : root) {
    const std::string key = entry.first.Scalar();
    if (!seen.insert(key).second) fail(file, entry.first, "the key '" + key + "' is given twice");
    const std::string value = scalar(file, entry.second, key);
    if (key == "uri") {
      if (value.empty()) fail(file, entry.second, "uri: expected a device URI or a file");
      const std::filesystem::path beside = folder / value;
      const bool fileBeside = std::filesystem::path(value).is_relative() && std::filesystem::exists(beside);
      settings.uri = fileBeside ? beside.string() : value;
    } else if (key == "repeat") {
      if (value != "true" && value != "false") fail(file, entry.second, "repeat: expected true or false, got '" + value + "'");
      settings.repeat = value == "true";
    } else if (key == "pacing") {
      if (value != "real-time" && value != "unpaced") {
        fail(file, entry.second, "pacing: expected real-time or unpaced, got '" + value + "'");
      }
      settings.paced = value == "real-time";
    } else {
      fail(file, entry.first, "unknown key '" + key + "' (known keys: uri, repeat, pacing)");
    }
  }
  return settings;
}

}  // namespace crowdscope::openni2
