/*
 * Converts one point per call through OpenNI; any status but OK becomes false.
 */
#include "core/projector.h"

#include <XnOpenNI.h>

bool DepthProjector::to_real_world(const XnVector3D& projective, XnVector3D* out) const {
  return xnConvertProjectiveToRealWorld(depthGenerator_, 1, &projective, out) == XN_STATUS_OK;
}
