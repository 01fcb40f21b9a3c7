// The OpenNI 2 bridge's settings: `openni2.yaml` in its config folder, every key
// optional.
//
//   uri: /srv/recordings/hall.oni   # a device URI or an OpenNI 2 recording;
//                                   # default: the first device OpenNI 2 finds
//   repeat: false                   # recordings: play again from the start
//   pacing: real-time               # recordings: or unpaced, every frame as
//                                   # soon as the last one is taken
#pragma once

#include <string>

namespace crowdscope::openni2 {

constexpr char kSettingsFile[] = "openni2.yaml";

struct Settings {
  std::string uri;  // empty: the first device
  bool repeat = false;
  bool paced = true;
};

// The settings in configDir (null, or without the file: the defaults). A
// relative uri naming a file in the folder is that file. Throws
// depth_node::SettingsError naming the file, the line and what is wrong.
Settings readSettings(const char* configDir);

}  // namespace crowdscope::openni2
