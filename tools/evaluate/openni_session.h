// An OpenNI context brought up the way the trackers do it, over a private
// registry: depth generator at 640 x 480 at 30, then the scene analyzer and the
// user generator, created with no query so that they attach to the depth node.
#pragma once

#include <XnOpenNI.h>

#include <string>

#include "openni_wait.h"
#include "private_registry.h"

namespace crowdscope::evaluate {

// Scene metadata that receives a user generator's label map.
class SceneMetaData {
 public:
  SceneMetaData() : data_(xnAllocateSceneMetaData()) {}
  ~SceneMetaData() { xnFreeSceneMetaData(data_); }
  SceneMetaData(const SceneMetaData&) = delete;
  SceneMetaData& operator=(const SceneMetaData&) = delete;

  XnSceneMetaData* get() const { return data_; }
  const XnOutputMetaData& output() const { return *data_->pMap->pOutput; }

 private:
  XnSceneMetaData* data_;
};

class OpenNiSession {
 public:
  // The registry's camera shows sceneText (its built-in scene when empty). A
  // failing bring-up step leaves its status in status().
  explicit OpenNiSession(const std::string& sceneText);
  // Or the OpenNI 2 bridge plays a recording, every frame, once.
  struct Recording {
    std::string path;
  };
  explicit OpenNiSession(const Recording& recording);
  ~OpenNiSession();

  OpenNiSession(const OpenNiSession&) = delete;
  OpenNiSession& operator=(const OpenNiSession&) = delete;

  // The first bring-up step that failed, or XN_STATUS_OK.
  XnStatus status() const { return status_; }
  XnStatus waitForFrame() { return crowdscope::testing::waitOneUpdateAll(context_, depth_); }

  XnContext* context() const { return context_; }
  XnNodeHandle depth() const { return depth_; }
  XnNodeHandle scene() const { return scene_; }
  XnNodeHandle users() const { return users_; }
  const crowdscope::testing::PrivateRegistry& registry() const { return registry_; }

 private:
  void bringUp();

  crowdscope::testing::PrivateRegistry registry_;
  XnStatus status_ = XN_STATUS_OK;
  XnContext* context_ = nullptr;
  XnNodeHandle depth_ = nullptr;
  XnNodeHandle scene_ = nullptr;
  XnNodeHandle users_ = nullptr;
};

}  // namespace crowdscope::evaluate
