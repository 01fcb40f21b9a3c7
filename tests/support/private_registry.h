// A private OpenNI module registry in a fresh temporary folder, for tests.
//
// OpenNI finds its modules through $OPEN_NI_INSTALL_PATH/var/lib/ni/modules.xml.
// A PrivateRegistry registers the project's modules there with niReg, puts the
// simulated camera's scene file into the camera's config folder, and removes the
// whole folder when it goes out of scope. The machine's own registry is never
// touched.
#pragma once

#include <string>
#include <vector>

#include "temporary_folder.h"

namespace crowdscope::testing {

enum class Modules {
  None,             // an empty registry: no node of any type can be created
  CameraOnly,       // the simulated depth camera alone
  CameraAndPeople,  // the simulated camera and the people-segmentation module
};

class PrivateRegistry {
 public:
  // sceneText, when not empty, becomes the camera's scene file; otherwise the
  // camera runs its built-in default scene.
  // Throws std::runtime_error when niReg fails, leaving nothing behind.
  explicit PrivateRegistry(Modules modules, const std::string& sceneText = "");

  PrivateRegistry(const PrivateRegistry&) = delete;
  PrivateRegistry& operator=(const PrivateRegistry&) = delete;

  // The value for OPEN_NI_INSTALL_PATH.
  const std::string& root() const { return root_; }
  // The simulated camera's config folder: its scene file, and the files it
  // writes beside the run (such as ground truth), live here.
  const std::string& cameraConfigDir() const { return cameraConfigDir_; }

  // Points this process's OpenNI at the registry (for xnInit in-process).
  void useInThisProcess() const;

  // Registers another module, with its config folder (none when empty).
  void add(const std::string& library, const std::string& configDir = "") const;
  // Registers OpenNI's own recorder and depth codecs, as Debian's libopenni0 does.
  void addOpenNiRecorder() const;
  // Makes the camera's scene file a symbolic link to sceneFile (made absolute),
  // as scripts/with-simulated-camera does: the camera reads the user's file in
  // place and names it, not the link, in its errors. Before the camera is opened.
  void linkSceneFile(const std::string& sceneFile) const;

 private:
  TemporaryFolder folder_;  // first: a constructor that throws still removes it
  std::string root_;
  std::string cameraConfigDir_;
};

// Build-tree paths of the project's modules and programs.
std::string simulatedCameraModulePath();
std::string peopleModulePath();
std::string openNi2BridgeModulePath();
std::string freenectBridgeModulePath();
// A camera driver module that never finds its device.
std::string absentCameraModulePath();

// Environment entries for a tracker that load the sensor faults of
// sensor_faults_preload.cpp, with its settings ("NAME=value") added.
std::vector<std::string> sensorFaultsEnvironment(const std::vector<std::string>& settings);

}  // namespace crowdscope::testing
