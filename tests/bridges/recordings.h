// Recordings of simulated scenes that the bridges' drivers play back: OpenNI
// recordings made by crowdscope-record, and recordings in the format of
// libfreenect's replay library (fakenect). Also where the tests find the
// drivers: OpenNI 2 with Debian's file and dummy drivers and no other, and
// fakenect.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace crowdscope::testing {

// The bridges' scene: a person walking across the room in front of a wall, every
// frame as soon as it is taken.
constexpr const char* kWalkAcross = R"(
camera: {height: 2.3, tilt: 20}
walls:
  - {from: [-4, 6.5], to: [4, 6.5], height: 3}
people:
  - {id: 1, speed: 1.2, path: [[-2.5, 3.0], [2.5, 3.4]]}
pacing: unpaced
)";

// Records `seconds` of the scene with crowdscope-record into folder/NAME.oni,
// the camera writing ground truth (the scene must have none of its own), so
// that the truth is kept beside the recording. Returns the recording's path;
// throws std::runtime_error with the tool's output when it fails.
std::string recordScene(const std::string& sceneText, double seconds, const std::string& folder,
                        const std::string& name = "scene");

// The first `frames` frames of the scene (unpaced, frame ids from 1) as the
// Kinect's raw readings, for fakenect in `folder`. The Kinect's 60 MHz clock
// reads firstTicks at the first frame.
void writeFakenectRecording(const std::string& sceneText, int frames, std::uint32_t firstTicks,
                            const std::string& folder);

// A folder with Debian's libOpenNI2 and, as its only drivers, Debian's file
// and dummy drivers: LD_LIBRARY_PATH for a child process.
std::string testOpenNi2Folder();
// Loads that OpenNI 2 into this process, before OpenNI loads the bridge.
void useTestOpenNi2InThisProcess();

// The folder of libfreenect's replay library: LD_LIBRARY_PATH for a child.
std::string fakenectFolder();
// Loads the replay library into this process, before OpenNI loads the bridge,
// and has it play the recording in folder.
void useFakenectInThisProcess(const std::string& folder);

std::string recordProgramPath();
std::string evaluateProgramPath();

}  // namespace crowdscope::testing
