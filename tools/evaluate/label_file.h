// The module's label maps of a scene, frame by frame, in the format of the
// simulated camera's person map: per frame a 16-byte header of four
// little-endian u32 (frame id, 0, the timestamp's low and high halves in
// microseconds), then 640 x 480 little-endian u16 labels in rows from the top.
#pragma once

#include <cstdint>
#include <string>

#include "output_file.h"

namespace crowdscope::evaluate {

class LabelFile {
 public:
  // Throws std::runtime_error when the file cannot be created.
  LabelFile(const std::string& path, size_t pixels);

  void write(uint32_t frameId, uint64_t timestamp, const uint16_t* labels);
  // Throws std::runtime_error when not all of it could be written.
  void close() { file_.close(); }

 private:
  size_t pixels_;
  OutputFile file_;
};

}  // namespace crowdscope::evaluate
