// The conventional people-sensing pipeline, for comparison: a Gaussian-mixture
// background subtractor (MOG2) on the depth image scaled to 8 bits,
// morphological opening and closing, and connected components with statistics;
// components of a person's size are the users, numbered in the order the
// components come. It knows nothing of floors.
#pragma once

#include <opencv2/core.hpp>
#include <opencv2/video/background_segm.hpp>

#include <cstdint>
#include <vector>

namespace crowdscope::bench {

class OpenCvPipeline {
 public:
  OpenCvPipeline(int width, int height);

  void analyze(const uint16_t* depth);
  const uint16_t* labels() const { return labels_.data(); }

 private:
  int width_;
  int height_;
  cv::Ptr<cv::BackgroundSubtractorMOG2> subtractor_;
  cv::Mat kernel_;
  cv::Mat depth8_, mask_, cleaned_, components_, stats_, centroids_;
  std::vector<uint16_t> labelOfComponent_;
  std::vector<uint16_t> labels_;
};

}  // namespace crowdscope::bench
