// Conversion of a projective point (column, row, depth) to real-world
// millimetres. The tracking asks it for each tracked user's centroid.
#pragma once

#include <XnTypes.h>

class Projector {
 public:
  virtual ~Projector() = default;
  // False when the point cannot be converted; out is then not to be used.
  virtual bool to_real_world(const XnVector3D& projective, XnVector3D* out) const = 0;
};

// The sensor library's conversion on the depth generator.
class DepthProjector : public Projector {
 public:
  explicit DepthProjector(XnNodeHandle depthGenerator) : depthGenerator_(depthGenerator) {}
  bool to_real_world(const XnVector3D& projective, XnVector3D* out) const override;

 private:
  XnNodeHandle depthGenerator_;
};
