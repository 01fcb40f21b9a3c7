/*
 * Appends each frame as a header and its labels; failed writes surface only in close().
 */
#include "label_file.h"

#include <cstdio>

namespace crowdscope::evaluate {

LabelFile::LabelFile(const std::string& path, size_t pixels) : pixels_(pixels), file_(path, "the label file") {}

void LabelFile::write(uint32_t frameId, uint64_t timestamp, const uint16_t* labels) {
  // Both are written in the machine's byte order, which must be little-endian to match the format.
  const uint32_t header[4] = {frameId, 0, static_cast<uint32_t>(timestamp), static_cast<uint32_t>(timestamp >> 32)};
  std::fwrite(header, sizeof header, 1, file_.get());
  std::fwrite(labels, sizeof(uint16_t), pixels_, file_.get());
}

}  // namespace crowdscope::evaluate
