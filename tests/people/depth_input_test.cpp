// Whatever depth frames reach it, the module stays well: frames of zeros, of
// the largest readings, of random noise, of another size. The frames come from
// an OpenNI mock depth node, in a private registry with the people module.
#include <XnOpenNI.h>
#include <XnPropNames.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "label_coverage.h"
#include "private_registry.h"
#include "synthetic_room.h"

namespace crowdscope::people {
namespace {

using crowdscope::testing::Modules;
using crowdscope::testing::PrivateRegistry;
using testing::coverageOf;
using testing::SyntheticRoom;

constexpr const char* kMockNodes = "/usr/lib/libnimMockNodes.so.0";

// A context with a mock depth node of the given size, and the module's scene
// analyzer and user generator attached to it.
class MockDepth {
 public:
  MockDepth(XnUInt32 width, XnUInt32 height) : registry_(Modules::None) {
    registry_.add(crowdscope::testing::peopleModulePath());
    registry_.add(kMockNodes);
    registry_.useInThisProcess();
    if (!ok(xnInit(&context_))) return;
    if (!ok(xnCreateMockNode(context_, XN_NODE_TYPE_DEPTH, "depth", &depth_))) return;
    const XnFieldOfView fov{1.0144686707507438, 0.78980943449644714};
    if (!ok(xnSetGeneralProperty(depth_, XN_PROP_FIELD_OF_VIEW, sizeof fov, &fov))) return;
    if (!ok(xnSetIntProperty(depth_, XN_PROP_DEVICE_MAX_DEPTH, 10000))) return;
    if (!ok(resize(width, height))) return;
    if (!ok(xnCreateSceneAnalyzer(context_, &scene_, nullptr, nullptr))) return;
    if (!ok(xnCreateUserGenerator(context_, &users_, nullptr, nullptr))) return;
    ok(xnStartGeneratingAll(context_));
    scene_data_ = xnAllocateSceneMetaData();
  }
  ~MockDepth() {
    if (scene_data_ != nullptr) xnFreeSceneMetaData(scene_data_);
    for (XnNodeHandle node : {users_, scene_, depth_}) {
      if (node != nullptr) xnProductionNodeRelease(node);
    }
    if (context_ != nullptr) xnContextRelease(context_);
  }

  XnStatus status() const { return status_; }

  XnStatus resize(XnUInt32 width, XnUInt32 height) {
    const XnMapOutputMode mode{width, height, 30};
    return xnSetMapOutputMode(depth_, &mode);
  }

  // Hands the frame to the depth node and has every node take it.
  XnStatus analyze(const std::vector<XnDepthPixel>& frame) {
    ++frameId_;
    const XnStatus set = xnMockDepthSetData(depth_, frameId_, frameId_ * 33333ull,
                                            static_cast<XnUInt32>(frame.size() * sizeof(XnDepthPixel)),
                                            frame.data());
    if (set != XN_STATUS_OK) return set;
    return xnWaitNoneUpdateAll(context_);
  }

  bool hasFloor() const {
    XnPlane3D floor;
    return xnGetFloor(scene_, &floor) == XN_STATUS_OK;
  }

  // The labels of the last frame, which must all be 0 to 16.
  std::vector<XnLabel> labels() const {
    if (xnGetUserPixels(users_, 0, scene_data_) != XN_STATUS_OK) return {};
    const size_t pixels = size_t(scene_data_->pMap->Res.X) * scene_data_->pMap->Res.Y;
    return std::vector<XnLabel>(scene_data_->pData, scene_data_->pData + pixels);
  }

  XnUInt16 users() const { return xnGetNumberOfUsers(users_); }

 private:
  bool ok(XnStatus status) {
    status_ = status;
    return status == XN_STATUS_OK;
  }

  PrivateRegistry registry_;
  XnStatus status_ = XN_STATUS_OK;
  XnContext* context_ = nullptr;
  XnNodeHandle depth_ = nullptr;
  XnNodeHandle scene_ = nullptr;
  XnNodeHandle users_ = nullptr;
  XnSceneMetaData* scene_data_ = nullptr;
  XnUInt32 frameId_ = 0;
};

struct Input {
  const char* name;
  XnDepthPixel low;   // readings drawn evenly from low to high
  XnDepthPixel high;
};

std::ostream& operator<<(std::ostream& out, const Input& input) { return out << input.name; }

class AnyDepthInput : public ::testing::TestWithParam<Input> {};

// Four seconds of such frames: every update succeeds, every label is a user's
// number or 0, and none of it is taken for a floor or for people.
TEST_P(AnyDepthInput, IsAnalyzedWithoutHarm) {
  const Input& input = GetParam();
  MockDepth mock(640, 480);
  ASSERT_EQ(mock.status(), XN_STATUS_OK) << xnGetStatusString(mock.status());
  std::mt19937 random(5);
  std::uniform_int_distribution<int> reading(input.low, input.high);
  std::vector<XnDepthPixel> frame(640 * 480);
  for (int n = 0; n < 120; ++n) {
    for (XnDepthPixel& z : frame) z = static_cast<XnDepthPixel>(reading(random));
    ASSERT_EQ(mock.analyze(frame), XN_STATUS_OK) << n;
    const std::vector<XnLabel> labels = mock.labels();
    ASSERT_EQ(labels.size(), frame.size()) << n;
    ASSERT_LE(*std::max_element(labels.begin(), labels.end()), 16) << n;
    ASSERT_FALSE(mock.hasFloor()) << n;
    ASSERT_EQ(mock.users(), 0) << n;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, AnyDepthInput,
    ::testing::Values(Input{"zeros", 0, 0}, Input{"largest", 65535, 65535},
                      Input{"device_maximum", 10000, 10000}, Input{"noise", 0, 65535},
                      Input{"noise_in_range", 500, 8000}),
    [](const ::testing::TestParamInfo<Input>& input) { return input.param.name; });

// The depth node switches to 320 x 240 after a second at 640 x 480: the
// analysis starts over at the new size and finds the floor and a person
// walking in as before.
TEST(AnyDepthInput, FramesOfAnotherSizeStartTheAnalysisOver) {
  MockDepth mock(640, 480);
  ASSERT_EQ(mock.status(), XN_STATUS_OK) << xnGetStatusString(mock.status());
  SyntheticRoom large(640, 480, 2300, 20);
  large.addWall(6000);
  for (int n = 0; n < 30; ++n) ASSERT_EQ(mock.analyze(large.render()), XN_STATUS_OK);
  ASSERT_TRUE(mock.hasFloor());

  ASSERT_EQ(mock.resize(320, 240), XN_STATUS_OK);
  SyntheticRoom small(320, 240, 2300, 20);
  small.addWall(6000);
  small.setNoise(1.5f);
  for (int n = 0; n < 10; ++n) ASSERT_EQ(mock.analyze(small.render()), XN_STATUS_OK);
  small.people() = {{3000, -1200}};
  for (int n = 0; n < 30; ++n, small.people()[0].across += 40) {
    ASSERT_EQ(mock.analyze(small.render()), XN_STATUS_OK) << n;
    const std::vector<XnLabel> labels = mock.labels();
    ASSERT_EQ(labels.size(), 320u * 240u) << n;
    EXPECT_GT(coverageOf(small.truth(), labels.data(), 1).fraction, 0.8) << n;
  }
  EXPECT_TRUE(mock.hasFloor());
}

}  // namespace
}  // namespace crowdscope::people
