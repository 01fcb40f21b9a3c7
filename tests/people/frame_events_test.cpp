/*
 * Writes frames with known faults to a log on disk and compares the text read back in full, so a
 * change of wording, order or rounding shows up here. The truth supplies what a fault alone lacks,
 * such as the frame's number and time. A second test takes a path that cannot be opened and a
 * device that opens but accepts no data.
 */
#include "frame_events.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

namespace crowdscope::evaluate {
namespace {

TEST(FrameEventLog, WritesALinePerFaultWithWhatTheTruthTellsOfIt) {
  // The process id keeps test processes that run at once out of each other's file.
  const std::string path = ::testing::TempDir() + "events-" + std::to_string(getpid()) + ".txt";
  TruthFrame truth;
  truth.id = 123;
  truth.timestamp = 4100000;
  truth.floorPixels = 40000;
  // Person 4 shows 950 of 2500 pixels, which the log gives as 38 %.
  truth.people = {{4, 950, 2500, false, 1700, 0}, {6, 2000, 2000, true, 1100, 300}};
  FrameFaults faults;
  faults.misses = {{4, 950}, {6, 2000}};
  faults.falseUsers = {{7, 1204, true}, {8, 300, false}};
  // The second switch has no earlier label (0) but an earlier holder, person 1, so its line names
  // that person instead.
  faults.switches = {{2, 5, 3, 0}, {3, 9, 0, 1}};
  faults.floor = FrameFaults::Floor::off;
  faults.floorAngle = 0.71;
  faults.floorOffset = 12;
  {
    FrameEventLog log(path);
    log.write(truth, faults);
    faults = FrameFaults();
    faults.floor = FrameFaults::Floor::missed;
    log.write(truth, faults);
    log.close();
  }
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  std::remove(path.c_str());
  EXPECT_EQ(text.str(),
            "frame 123 4.10 s: miss: person 4, 950 readings (38 % of the body, cut by the picture's edge)\n"
            "frame 123 4.10 s: miss: person 6, 2000 readings (100 % of the body, carrying something)\n"
            "frame 123 4.10 s: false user: label 7, 1204 pixels, on a moved object\n"
            "frame 123 4.10 s: false user: label 8, 300 pixels\n"
            "frame 123 4.10 s: switch: person 2 now has label 5, had label 3\n"
            "frame 123 4.10 s: switch: person 3 now has label 9, which showed person 1 without a break\n"
            "frame 123 4.10 s: floor off: 0.71 degrees, 12.0 mm\n"
            "frame 123 4.10 s: floor missed: 40000 readings show it\n");
}

TEST(FrameEventLog, SaysWhenItCannotWrite) {
  EXPECT_THROW(FrameEventLog("/nonexistent-folder/events.txt"), std::runtime_error);
  FrameEventLog full("/dev/full");
  FrameFaults faults;
  faults.floor = FrameFaults::Floor::reportedWithoutFloor;
  // Output may be buffered, so the failure need not show at the first line. A throw from write()
  // would fail the test: the error has to wait for close().
  for (int i = 0; i < 1000; ++i) full.write(TruthFrame(), faults);
  EXPECT_THROW(full.close(), std::runtime_error);
}

}  // namespace
}  // namespace crowdscope::evaluate
