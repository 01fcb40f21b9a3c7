#include "core/frame.h"

#include "case_name.h"

#include <gtest/gtest.h>

namespace {

struct ProjectionCase {
  const char* name;
  XnPlane3D plane;  // normal, then point
  XnVector3D point;
  XnVector3D expected;
};

class PlaneProjection : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(PlaneProjection, DropsThePointAlongTheNormal) {
  const ProjectionCase& c = GetParam();
  XnVector3D out;
  project_on_plane(c.plane, c.point, &out);
  EXPECT_FLOAT_EQ(out.X, c.expected.X);
  EXPECT_FLOAT_EQ(out.Y, c.expected.Y);
  EXPECT_FLOAT_EQ(out.Z, c.expected.Z);
}

// The normal is used as given: a normal of length 2 scales the distance twice,
// so the result is not the foot point.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlaneProjection,
    ::testing::Values(
        ProjectionCase{"SensorOriginOnFloor", {{0, 1, 0}, {0, -1000, 0}}, {0, 0, 0},
                       {0, -1000, 0}},
        ProjectionCase{"PointAboveFloor", {{0, 1, 0}, {0, -1000, 0}}, {200, 300, 2500},
                       {200, -1000, 2500}},
        ProjectionCase{"PointOnPlaneStays", {{0, 1, 0}, {0, -1000, 0}}, {-50, -1000, 10},
                       {-50, -1000, 10}},
        ProjectionCase{"TiltedUnitNormal", {{0, 0.6f, -0.8f}, {0, -1000, 0}}, {0, 0, 0},
                       {0, -360, 480}},
        ProjectionCase{"NormalNotNormalised", {{0, 2, 0}, {0, -1000, 0}}, {0, 0, 0},
                       {0, -4000, 0}}),
    CaseName());

}  // namespace
