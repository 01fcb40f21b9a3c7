// Records the depth of whatever depth generator OpenNI finds, through OpenNI's
// own recorder with its lossless depth codec, into an .oni file.
#pragma once

#include <XnOpenNI.h>

#include <cstdint>
#include <string>
#include <vector>

#include "truth_copy.h"

namespace crowdscope::record {

class Recording {
 public:
  // Brings the depth generator and the recorder up; ok() tells whether it
  // worked, error() what failed.
  explicit Recording(const std::string& path);
  ~Recording();  // closes the file (playable from then on) and shuts OpenNI down
  Recording(const Recording&) = delete;
  Recording& operator=(const Recording&) = delete;

  bool ok() const { return error_.empty(); }
  const std::string& error() const { return error_; }

  // Waits for the next frame, which the recorder then adds to the file. The
  // wait's status: a failed wait records nothing.
  XnStatus recordNextFrame();

  std::size_t frames() const { return frames_.size(); }
  // From the first recorded frame to the end of the last, in microseconds.
  std::uint64_t duration() const;

  // Ends the recording: the file is complete and closed. Then, when the camera
  // is the simulated one writing ground truth, copies the truth of the recorded
  // frames beside the file (PATH.truth, PATH.personmap). Returns an empty text,
  // or what went wrong with the truth.
  std::string finish();

 private:
  std::string step(const char* what, XnStatus status);

  const std::string path_;
  std::string error_;
  XnContext* context_ = nullptr;
  XnNodeHandle depth_ = nullptr;
  XnNodeHandle recorder_ = nullptr;
  std::string truthPath_, personMapPath_;  // the camera's, when it writes truth
  std::vector<RecordedFrame> frames_;
};

}  // namespace crowdscope::record
