/*
 * Each depth frame passes through matrices kept as members, and the background model carries over
 * from call to call, so the labels depend on the frames analysed before.
 */
#include "opencv_pipeline.h"

#include <opencv2/imgproc.hpp>

#include <algorithm>

namespace crowdscope::bench {
namespace {

constexpr double kFarthest = 8000.0;  // millimetres mapped to 255
constexpr int kMinPersonPixels = 800;
constexpr uint16_t kMaxUsers = 16;

}  // namespace

OpenCvPipeline::OpenCvPipeline(int width, int height)
    : width_(width),
      height_(height),
      subtractor_(cv::createBackgroundSubtractorMOG2(500, 16.0, false)),
      kernel_(cv::getStructuringElement(cv::MORPH_ELLIPSE, cv::Size(5, 5))),
      labels_(static_cast<size_t>(width) * height, 0) {}

void OpenCvPipeline::analyze(const uint16_t* depth) {
  // Wraps the caller's pixels without copying them; the matrix is only read here, so the cast
  // changes nothing.
  const cv::Mat depth16(height_, width_, CV_16UC1, const_cast<uint16_t*>(depth));
  depth16.convertTo(depth8_, CV_8U, 255.0 / kFarthest);
  subtractor_->apply(depth8_, mask_);
  cv::morphologyEx(mask_, cleaned_, cv::MORPH_OPEN, kernel_);
  cv::morphologyEx(cleaned_, cleaned_, cv::MORPH_CLOSE, kernel_);
  const int count = cv::connectedComponentsWithStats(cleaned_, components_, stats_, centroids_, 8, CV_32S);

  labelOfComponent_.assign(count, 0);
  uint16_t next = 1;
  // Component 0 is the background and keeps label 0, as do small components and those after the
  // sixteenth label: areas 900, 500 and 1200 become 1, 0 and 2.
  for (int c = 1; c < count && next <= kMaxUsers; ++c) {
    if (stats_.at<int>(c, cv::CC_STAT_AREA) >= kMinPersonPixels) labelOfComponent_[c] = next++;
  }
  const int* component = components_.ptr<int>();
  std::transform(component, component + labels_.size(), labels_.begin(),
                 [this](int c) { return labelOfComponent_[c]; });
}

}  // namespace crowdscope::bench
