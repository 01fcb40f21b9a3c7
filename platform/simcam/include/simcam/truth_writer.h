// Writes the ground truth of rendered frames (the formats: platform/simcam/README.md).
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "simcam/renderer.h"
#include "simcam/scene.h"

namespace crowdscope::simcam {

class TruthWriter {
 public:
  // Creates the files named by `output` and writes their headers; throws
  // std::runtime_error naming the file when one cannot be created.
  TruthWriter(const TruthOutput& output, const Plane& floor);

  // Each frame goes out whole, so that a reader sees only complete frames.
  void write(const Frame& frame);

 private:
  struct Closer {
    void operator()(std::FILE* file) const { std::fclose(file); }
  };
  using File = std::unique_ptr<std::FILE, Closer>;
  static File create(const std::string& path, const char* mode);
  static void giveUp(File& file, const std::string& path);
  bool writeFloor(const Plane& floor);
  static void writeMap(const Frame& frame, const std::vector<std::uint16_t>& map, File& file, const std::string& path);

  std::string truthPath_;
  std::string personMapPath_;
  std::string objectMapPath_;
  File truth_;
  File personMap_;
  File objectMap_;
  std::string floorLine_;  // the last floor line written
};

}  // namespace crowdscope::simcam
