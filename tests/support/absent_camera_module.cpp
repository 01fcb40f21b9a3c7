// An OpenNI module with a depth generator whose device is never there: it
// fails its enumeration the way a camera driver does with the camera unplugged.
#include <XnModuleCppRegistratration.h>

namespace {

class AbsentCamera : public xn::ModuleExportedProductionNode {
 public:
  void GetDescription(XnProductionNodeDescription* description) override {
    description->Type = XN_NODE_TYPE_DEPTH;
    xnOSStrCopy(description->strVendor, "crowdscope-test", sizeof description->strVendor);
    xnOSStrCopy(description->strName, "AbsentCamera", sizeof description->strName);
    description->Version = {1, 0, 0, 0};
  }

  XnStatus EnumerateProductionTrees(xn::Context&, xn::NodeInfoList&, xn::EnumerationErrors*) override {
    return XN_STATUS_DEVICE_NOT_CONNECTED;
  }

  XnStatus Create(xn::Context&, const XnChar*, const XnChar*, xn::NodeInfoList*, const XnChar*,
                  xn::ModuleProductionNode**) override {
    return XN_STATUS_DEVICE_NOT_CONNECTED;
  }

  void Destroy(xn::ModuleProductionNode*) override {}
};

}  // namespace

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_DEPTH(AbsentCamera)
