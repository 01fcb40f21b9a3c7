// A text log of what goes wrong in a scene, a line per fault and frame:
//
//   frame 123 4.07 s: miss: person 4, 950 readings (38 % of the body, cut by the picture's edge)
//   frame 124 4.10 s: false user: label 7, 1204 pixels, on a moved object
//   frame 130 4.30 s: switch: person 2 now has label 5, which showed person 1 without a break
//   frame 131 4.33 s: floor off: 0.71 degrees, 12.0 mm
#pragma once

#include <string>

#include "output_file.h"
#include "scorer.h"

namespace crowdscope::evaluate {

class FrameEventLog {
 public:
  // Throws std::runtime_error when the file cannot be created.
  explicit FrameEventLog(const std::string& path) : file_(path, "the events file") {}

  void write(const TruthFrame& truth, const FrameFaults& faults);
  // Throws std::runtime_error when not all of it could be written.
  void close() { file_.close(); }

 private:
  OutputFile file_;
};

}  // namespace crowdscope::evaluate
