/*
 * Picks the frames worth a picture by comparing each frame's faults with those of the frame
 * before, and writes a PNG for each one picked. A frame's misses, false users and floor fault
 * become a set of numeric keys, and a key absent from the previous set, or any switch, starts a
 * picture. The comparison assumes that add() is called for consecutive frames in order, since only
 * one earlier set is kept.
 */
#include "fault_pictures.h"

#include <cstdio>
#include <filesystem>
#include <vector>

#include "pictures/frame_picture.h"
#include "pictures/png_file.h"

namespace crowdscope::evaluate {
namespace {

constexpr int kWidth = 640;
constexpr int kHeight = 480;

// A fault as a number that stays the same for as long as it lasts.
enum Kind : uint32_t { kMiss = 1, kFalseUser = 2, kFloor = 3 };
// The kind sits above bit 16 and the id below it, so person 2 missed (65538) and false label 2
// (131074) stay distinct. An id must fit in 16 bits or it would spill into the kind.
uint32_t key(Kind kind, uint32_t id) { return kind << 16 | id; }

// Switches are left out because they have no duration. The floor's state serves as its id, so
// going from missed to off counts as a new fault.
std::set<uint32_t> lastingFaults(const FrameFaults& faults) {
  std::set<uint32_t> keys;
  for (const FrameFaults::Miss& miss : faults.misses) keys.insert(key(kMiss, miss.person));
  for (const FrameFaults::FalseUser& user : faults.falseUsers) keys.insert(key(kFalseUser, user.label));
  if (faults.floor != FrameFaults::Floor::fine) keys.insert(key(kFloor, uint32_t(faults.floor)));
  return keys;
}

// What went wrong, after the time: "t 1.43 s   frame 43:  person 2 missed; false user: label 7".
std::string caption(const TruthFrame& truth, const FrameFaults& faults) {
  char text[64];
  std::snprintf(text, sizeof text, "t %.2f s   frame %u: ", truth.timestamp / 1e6, truth.id);
  std::string line = text;
  for (const FrameFaults::Miss& miss : faults.misses) line += " person " + std::to_string(miss.person) + " missed;";
  for (const FrameFaults::FalseUser& user : faults.falseUsers) {
    line += " false user: label " + std::to_string(user.label) + (user.onMovedObject ? " (moved object);" : ";");
  }
  for (const FrameFaults::Switch& change : faults.switches) {
    line += " switch: person " + std::to_string(change.person) + " now label " + std::to_string(change.label) + ";";
  }
  static const char* const kFloorFaults[] = {"", " floor missed;", " floor reported with none in view;",
                                             " floor off;"};
  line += kFloorFaults[int(faults.floor)];
  // Every fault's text ends in a semicolon, and this drops the last one. It relies on add()
  // captioning only frames that have a fault.
  line.pop_back();
  return line;
}

}  // namespace

FaultPictures::FaultPictures(const std::string& folder, const std::string& sceneName, pictures::DepthScale scale)
    : folder_(folder), sceneName_(std::filesystem::path(sceneName).filename().string()), scale_(scale) {}

void FaultPictures::add(const TruthFrame& truth, const uint16_t* labels, const uint16_t* depth,
                        const FrameFaults& faults) {
  std::set<uint32_t> current = lastingFaults(faults);
  bool starts = !faults.switches.empty();
  for (uint32_t fault : current) starts = starts || lastFaults_.count(fault) == 0;
  // Stored before the early return, so that frames without a picture still count as the frame
  // before.
  lastFaults_ = std::move(current);
  if (!starts || written_ >= kMaxPictures) return;

  std::vector<pictures::Panel> panels;
  panels.push_back({"truth: people of " + sceneName_,
                    pictures::idMapPicture(truth.personIds.data(), depth, kWidth, kHeight, scale_)});
  panels.push_back({"module: labels", pictures::idMapPicture(labels, depth, kWidth, kHeight, scale_)});
  char name[32];
  std::snprintf(name, sizeof name, "/frame-%06u.png", truth.id);
  pictures::writePng(folder_ + name, pictures::framePicture(panels, caption(truth, faults), scale_));
  ++written_;
}

}  // namespace crowdscope::evaluate
