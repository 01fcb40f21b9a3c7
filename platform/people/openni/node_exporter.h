// Tells OpenNI about one of this module's node types: each is offered once per
// existing depth node (the first option attaches to the context's depth
// generator) and created on the depth node OpenNI chose.
#pragma once

#include <XnModuleCppInterface.h>

#include <cstring>
#include <memory>
#include <new>

#include "frame_analysis.h"

namespace crowdscope::people {

constexpr const char* kVendor = "crowdscope";

// Node must derive from xn::ModuleProductionNode, take a shared FrameAnalysis in its constructor
// and offer init() returning an XnStatus. kName is a pointer as template argument, so it has to
// name an array with static storage, not a string literal.
template <class Node, XnProductionNodeType kType, const char* kName>
class NodeExporter : public xn::ModuleExportedProductionNode {
 public:
  void GetDescription(XnProductionNodeDescription* description) override {
    description->Type = kType;
    std::strncpy(description->strVendor, kVendor, XN_MAX_NAME_LENGTH - 1);
    // strncpy writes no terminator when it has to cut a name short, so the last character is set
    // by hand.
    description->strVendor[XN_MAX_NAME_LENGTH - 1] = '\0';
    std::strncpy(description->strName, kName, XN_MAX_NAME_LENGTH - 1);
    description->strName[XN_MAX_NAME_LENGTH - 1] = '\0';
    description->Version = {0, 1, 0, 0};
  }

  XnStatus EnumerateProductionTrees(xn::Context& context, xn::NodeInfoList& trees,
                                    xn::EnumerationErrors* errors) override {
    XnProductionNodeDescription description;
    // The same description serves for the enumerated trees, so both tell OpenNI the same type,
    // names and version.
    GetDescription(&description);
    return context.AutoEnumerateOverSingleInput(trees, description, nullptr, XN_NODE_TYPE_DEPTH,
                                                errors, nullptr);
  }

  XnStatus Create(xn::Context&, const XnChar*, const XnChar*, xn::NodeInfoList* neededTrees,
                  const XnChar*, xn::ModuleProductionNode** instance) override {
    if (instance == nullptr) return XN_STATUS_NULL_OUTPUT_PTR;
    if (neededTrees == nullptr || neededTrees->Begin() == neededTrees->End()) {
      return XN_STATUS_MISSING_NEEDED_TREE;
    }
    xn::DepthGenerator depth;
    // Only the first needed tree is used; it is the single depth input that
    // EnumerateProductionTrees asked for.
    XnStatus status = (*neededTrees->Begin()).GetInstance(depth);
    if (status != XN_STATUS_OK) return status;
    // Nodes created on the same depth node receive the same analysis here.
    std::shared_ptr<FrameAnalysis> analysis = FrameAnalysis::of(depth, status);
    if (analysis == nullptr) return status;
    std::unique_ptr<Node> node(new (std::nothrow) Node(std::move(analysis)));
    if (node == nullptr) return XN_STATUS_ALLOC_FAILED;
    // If init() fails, the unique_ptr deletes the node and *instance stays as the caller left it.
    status = node->init();
    if (status != XN_STATUS_OK) return status;
    *instance = node.release();
    return XN_STATUS_OK;
  }

  // Ends the ownership that Create handed over with release().
  void Destroy(xn::ModuleProductionNode* instance) override { delete instance; }
};

}  // namespace crowdscope::people
