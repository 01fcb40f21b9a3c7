// Tells OpenNI about a module's one depth generator. A module derives from this
// with its node's name and writes Create; OpenNI offers the node everywhere and
// creates it on demand.
#pragma once

#include <XnCppWrapper.h>
#include <XnModuleCppInterface.h>

#include <cstring>

namespace crowdscope::depth_node {

template <const char* kName>
class DepthNodeExporter : public xn::ModuleExportedProductionNode {
 public:
  void GetDescription(XnProductionNodeDescription* description) override {
    description->Type = XN_NODE_TYPE_DEPTH;
    std::strncpy(description->strVendor, "crowdscope", XN_MAX_NAME_LENGTH - 1);
    description->strVendor[XN_MAX_NAME_LENGTH - 1] = '\0';
    std::strncpy(description->strName, kName, XN_MAX_NAME_LENGTH - 1);
    description->strName[XN_MAX_NAME_LENGTH - 1] = '\0';
    description->Version = {1, 0, 0, 0};
  }

  // OpenNI creates the first depth generator it is offered and tries no other,
  // so a module whose device is absent steps aside when another module offers
  // one (as a camera's own driver does when the camera is unplugged): with
  // several camera modules registered, the one whose camera is there is used.
  // Alone, it offers its node anyway, and its creation says what is missing.
  XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                    xn::EnumerationErrors* /*errors*/) override {
    if (asking_) return XN_STATUS_DEVICE_NOT_CONNECTED;
    if (!deviceAttached() && anotherDepthGeneratorOffered(context)) return XN_STATUS_DEVICE_NOT_CONNECTED;
    XnProductionNodeDescription description;
    GetDescription(&description);
    return trees.Add(description, nullptr, nullptr);
  }

  void Destroy(xn::ModuleProductionNode* instance) override { delete instance; }

 protected:
  // Whether the module's device is there, asked without opening it; a module
  // that cannot tell before its creation answers true.
  virtual bool deviceAttached() { return true; }

 private:
  // Asks OpenNI for the depth generators of every module, which asks this one
  // again: it offers nothing while it is asking.
  bool anotherDepthGeneratorOffered(xn::Context& context) {
    asking_ = true;
    xn::NodeInfoList others;
    const XnStatus status = context.EnumerateProductionTrees(XN_NODE_TYPE_DEPTH, nullptr, others);
    asking_ = false;
    return status == XN_STATUS_OK && !others.IsEmpty();
  }

  static inline thread_local bool asking_ = false;
};

}  // namespace crowdscope::depth_node
