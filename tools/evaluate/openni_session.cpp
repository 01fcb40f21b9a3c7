/*
 * Both constructors fill the private registry first and then share one bring-up, which calls
 * useInThisProcess before xnInit and ends by starting all nodes together. Callers learn how far it
 * got from status(), since no step throws on an OpenNI error.
 */
#include "openni_session.h"

#include <yaml-cpp/yaml.h>

#include <filesystem>
#include <fstream>

namespace crowdscope::evaluate {

OpenNiSession::OpenNiSession(const std::string& sceneText)
    : registry_(crowdscope::testing::Modules::CameraAndPeople, sceneText) {
  bringUp();
}

OpenNiSession::OpenNiSession(const Recording& recording) : registry_(crowdscope::testing::Modules::None) {
  const std::string bridgeFolder = registry_.root() + "/openni2";
  std::filesystem::create_directories(bridgeFolder);
  YAML::Emitter settings;
  settings << YAML::BeginMap << YAML::Key << "uri" << YAML::Value << recording.path << YAML::Key << "pacing"
           << YAML::Value << "unpaced" << YAML::EndMap;
  // The temporary stream closes at the end of this statement, so the settings are on file before
  // the bridge is registered with the folder.
  std::ofstream(bridgeFolder + "/openni2.yaml") << settings.c_str() << "\n";
  registry_.add(crowdscope::testing::openNi2BridgeModulePath(), bridgeFolder);
  registry_.add(crowdscope::testing::peopleModulePath());
  bringUp();
}

void OpenNiSession::bringUp() {
  registry_.useInThisProcess();
  XnMapOutputMode mode{640, 480, 30};
  // The first failing step returns with its status kept, and the handles of later steps stay null.
  if ((status_ = xnInit(&context_)) != XN_STATUS_OK) return;
  if ((status_ = xnCreateDepthGenerator(context_, &depth_, nullptr, nullptr)) != XN_STATUS_OK) return;
  if ((status_ = xnSetMapOutputMode(depth_, &mode)) != XN_STATUS_OK) return;
  if ((status_ = xnCreateSceneAnalyzer(context_, &scene_, nullptr, nullptr)) != XN_STATUS_OK) return;
  if ((status_ = xnSetMapOutputMode(scene_, &mode)) != XN_STATUS_OK) return;
  if ((status_ = xnCreateUserGenerator(context_, &users_, nullptr, nullptr)) != XN_STATUS_OK) return;
  status_ = xnStartGeneratingAll(context_);
}

// registry_ is a member, so it outlives the xnShutdown call made here.
OpenNiSession::~OpenNiSession() {
  if (context_ == nullptr) return;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
#pragma GCC diagnostic ignored "-Wattribute-warning"
  xnShutdown(context_);
#pragma GCC diagnostic pop
}

}  // namespace crowdscope::evaluate
