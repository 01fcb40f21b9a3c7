/*
 * Reads the bridge's settings file into a Settings, with a default for each missing key.
 */
#include "settings.h"

#include <filesystem>

#include "depth_node/settings_file.h"

namespace crowdscope::openni2 {

Settings readSettings(const char* configDir) {
  const depth_node::SettingsFile file(configDir, kSettingsFile, {"uri", "repeat", "pacing"});
  Settings settings;
  settings.uri = file.text("uri", "");
  const std::filesystem::path beside = std::filesystem::path(file.folder()) / settings.uri;
  // For an empty uri, beside would be the folder itself, which exists; the first test keeps it
  // empty, meaning the first device.
  if (!settings.uri.empty() && std::filesystem::path(settings.uri).is_relative() && !file.folder().empty() &&
      std::filesystem::exists(beside)) {
    settings.uri = beside.string();
  }
  settings.repeat = file.flag("repeat", false);
  settings.paced = file.choice("pacing", {"real-time", "unpaced"}) == "real-time";
  return settings;
}

}  // namespace crowdscope::openni2
