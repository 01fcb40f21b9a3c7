// Reads the simulated camera's ground truth as the camera writes it: the text
// file (floor plane, then per frame the people in view), the person map (per
// frame, which person each pixel shows) and, when there is one, the object map
// (per frame, which moved object each pixel shows). Files of version 1 tell
// nothing of the hidden parts of a body: each person counts as wholly in view
// and unhidden. Version 3 repeats the floor line whenever the floor moves in
// the camera's axes; a floor line holds for the frames after it.
#pragma once

#include <cstdint>
#include <fstream>
#include <string>

#include "scorer.h"

namespace crowdscope::evaluate {

class TruthReader {
 public:
  // objectMapPath empty: no object map. Throws std::runtime_error naming the
  // file when one cannot be read, here and in seek.
  TruthReader(const std::string& truthPath, const std::string& personMapPath, size_t pixels,
              const std::string& objectMapPath = "");

  size_t pixels() const { return pixels_; }

  // Reads on to the record of frameId, skipping frames never delivered; false
  // when the files end first.
  bool seek(uint32_t frameId, TruthFrame& frame);

  // Gives the disk space of the maps read so far back to the file system (a
  // minute of a scene's maps is a gigabyte); the files keep their size.
  void releaseReadMaps();

 private:
  bool readNext(TruthFrame& frame);
  void readFloor();
  PersonInView parsePerson(const std::string& line, uint32_t frameId) const;
  bool readMap(std::ifstream& file, const std::string& path, uint32_t frameId, std::vector<uint16_t>& map);
  static void release(const std::string& path, std::ifstream& file);
  [[noreturn]] void malformed(const std::string& what) const;

  std::string truthPath_;
  std::string personMapPath_;
  std::string objectMapPath_;
  std::ifstream truth_;
  std::ifstream personMap_;
  std::ifstream objectMap_;
  size_t pixels_;
  int version_ = 0;
  FloorPlane floor_;
};

}  // namespace crowdscope::evaluate
