// Tells OpenNI about a module's one depth generator. A module derives from this
// with its node's name and writes Create; OpenNI offers the node everywhere and
// creates it on demand.
#pragma once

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

  XnStatus EnumerateProductionTrees(xn::Context& /*context*/, xn::NodeInfoList& trees,
                                    xn::EnumerationErrors* /*errors*/) override {
    XnProductionNodeDescription description;
    GetDescription(&description);
    return trees.Add(description, nullptr, nullptr);
  }

  void Destroy(xn::ModuleProductionNode* instance) override { delete instance; }
};

}  // namespace crowdscope::depth_node
