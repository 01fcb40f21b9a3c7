// crowdscope-term over a scripted scene, with a UDP receiver on 127.0.0.1: the
// messages follow frame by frame from what the status lines show, and the
// tracked floor positions follow the camera's ground truth.
#include "osc_message.h"
#include "private_registry.h"
#include "scenes.h"
#include "std_regex.h"
#include "terminal_process.h"
#include "udp_receiver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace {

using namespace crowdscope::testing;

// What one status line shows.
struct Frame {
  std::string time;  // as printed, such as "12.35"
  bool floor = false;
  std::array<bool, 16> present{};
};

std::vector<Frame> status_lines(const std::string& output) {
  static const std::regex line(R"(  +([0-9]+\.[0-9]{2}) s  floor\[([*.])\]  users\[([*.]{16})\]   \r)");
  std::vector<Frame> frames;
  for (auto it = std::sregex_iterator(output.begin(), output.end(), line);
       it != std::sregex_iterator(); ++it) {
    Frame frame;
    frame.time = (*it)[1];
    frame.floor = (*it)[2] == "*";
    const std::string users = (*it)[3];
    for (int slot = 0; slot < 16; ++slot) frame.present[slot] = users[slot] == '*';
    frames.push_back(frame);
  }
  return frames;
}

struct Event {
  std::string address;
  int id;
  bool operator==(const Event& other) const { return address == other.address && id == other.id; }
};

std::ostream& operator<<(std::ostream& out, const Event& event) {
  return out << event.address << ' ' << event.id;
}

// The messages a frame must bring, given the slots before and after it.
std::vector<Event> messages_between(const Frame& before, const Frame& after) {
  std::vector<Event> events;
  for (int slot = 0; slot < 16; ++slot) {
    const int id = slot + 1;
    if (after.present[slot] && !before.present[slot]) {
      for (const char* address : {"/birth", "/randinit", "/start"}) events.push_back({address, id});
    }
    if (after.present[slot] && after.floor) events.push_back({"/track", id});
    if (!after.present[slot] && before.present[slot]) events.push_back({"/death", id});
  }
  return events;
}

struct FloorPoint {
  float x, z;
  bool wholeInView;  // the body's centre well inside the picture
};

struct TruthFrame {
  bool floorSeen = false;
  std::vector<FloorPoint> people;
};

// The camera's ground truth by frame time: whether the floor shows, and the
// floor position of every person in view relative to the sensor's foot on the
// floor, in millimetres.
std::map<std::string, TruthFrame> read_truth(const std::string& path) {
  std::ifstream in(path);
  std::map<std::string, TruthFrame> truth;
  std::string line, time;
  float n[3] = {}, p[3] = {}, origin[3] = {};
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string kind;
    fields >> kind;
    if (kind == "floor") {
      fields >> n[0] >> n[1] >> n[2] >> p[0] >> p[1] >> p[2];
      const float along = p[0] * n[0] + p[1] * n[1] + p[2] * n[2];
      for (int k = 0; k < 3; ++k) origin[k] = n[k] * along;
    } else if (kind == "frame") {
      unsigned id = 0, floorPixels = 0;
      unsigned long long timestamp = 0;
      fields >> id >> timestamp >> floorPixels;
      char text[32];
      std::snprintf(text, sizeof text, "%.2f", static_cast<double>(timestamp) / 1000000.0);
      time = text;
      truth[time].floorSeen = floorPixels > 0;
    } else if (kind == "person") {
      int id = 0;
      float x = 0, y = 0, z = 0, column = 0;
      fields >> id >> x >> y >> z >> column;
      truth[time].people.push_back({x - origin[0], z - origin[2], column > 80 && column < 560});
    }
  }
  return truth;
}

TEST(EndToEnd, MessagesFollowTheScenesPeopleFrameByFrame) {
  const std::string scene = read_scene("walk_and_hidden_floor.yaml");
  ASSERT_FALSE(scene.empty());
  // The registry's folder is the test's own; the truth file goes there.
  PrivateRegistry registry(Modules::CameraAndPeople);
  const std::string truthPath = registry.cameraConfigDir() + "/truth.txt";
  std::ofstream(registry.cameraConfigDir() + "/scene.yaml")
      << scene << "truth: {path: " << truthPath << "}\n";

  DatagramCollector collector;
  ProcessOptions options;
  options.arguments = {"127.0.0.1", collector.portText()};
  options.openNiInstallPath = registry.root();
  TerminalProcess tracker(terminalTrackerPath(), options);
  ASSERT_TRUE(tracker.waitFor("Running...\r\n", 20000)) << tracker.output();
  ASSERT_TRUE(tracker.waitFor(" 13.", 120000)) << tracker.output();
  tracker.type("\x03");
  const auto status = tracker.waitForExit(20000);
  ASSERT_TRUE(status.has_value());
  EXPECT_EQ(*status, 0);
  EXPECT_EQ(tracker.output().find("WARNING"), std::string::npos);

  std::vector<Event> received;
  std::vector<OscMessage> tracks;
  for (const Datagram& datagram : collector.stop()) {
    const auto message = decode_osc(datagram);
    ASSERT_TRUE(message.has_value()) << "a datagram that is not one OSC message";
    ASSERT_FALSE(message->ints.empty());
    received.push_back({message->address, message->ints[0]});
    if (message->address == "/track") {
      ASSERT_EQ(message->tags, "iffiiiii");
      tracks.push_back(*message);
    } else {
      ASSERT_EQ(message->tags, "i");
    }
  }

  // Frame by frame, the messages are exactly those the status lines call for.
  // The frame interrupted last may have sent its messages without a status line.
  const std::vector<Frame> frames = status_lines(tracker.output());
  ASSERT_GT(frames.size(), 300u);
  const auto truth = read_truth(truthPath);
  Frame before;
  size_t next = 0, nextTrack = 0, births = 0, deaths = 0, hiddenWithPeople = 0, together = 0;
  size_t positionsCompared = 0;
  double worstError = 0;
  for (const Frame& frame : frames) {
    const std::vector<Event> expected = messages_between(before, frame);
    ASSERT_LE(next + expected.size(), received.size()) << "frame at " << frame.time;
    for (const Event& event : expected) {
      ASSERT_EQ(received[next], event) << "frame at " << frame.time;
      ++next;
      births += event.address == "/birth";
      deaths += event.address == "/death";
      if (event.address != "/track") continue;
      const OscMessage& track = tracks[nextTrack++];
      const auto seen = truth.find(frame.time);
      ASSERT_NE(seen, truth.end()) << "no ground truth at " << frame.time;
      // Positions are compared where the floor shows, with the person nearest
      // to the track, if the picture's edge does not cut that body (its
      // centroid then lies elsewhere).
      if (!seen->second.floorSeen || seen->second.people.empty()) continue;
      const FloorPoint* nearest = nullptr;
      double distance = 1e9;
      std::ostringstream people;
      for (const FloorPoint& person : seen->second.people) {
        const double d = std::hypot(double(track.floats[0]) - person.x, double(track.floats[1]) - person.z);
        if (d < distance) nearest = &person, distance = d;
        people << " (" << person.x << ", " << person.z << ")";
      }
      if (!nearest->wholeInView) continue;
      EXPECT_LE(distance, 150.0) << "user " << event.id << " at " << frame.time << " tracked at ("
                                 << track.floats[0] << ", " << track.floats[1]
                                 << "), people in view at" << people.str();
      worstError = std::max(worstError, distance);
      ++positionsCompared;
    }
    const auto shown = std::count(frame.present.begin(), frame.present.end(), true);
    hiddenWithPeople += !frame.floor && shown > 0;
    together += shown >= 2;
    before = frame;
  }
  EXPECT_LE(received.size() - next, 16u + 3u * 16u) << "more than one frame's messages unaccounted for";

  // The scene happened as scripted: arrivals, two people at once, the floor
  // hidden while people were in view, departures.
  EXPECT_GE(births, 2u);
  EXPECT_GE(deaths, 2u);
  EXPECT_GT(together, 30u);
  EXPECT_GT(hiddenWithPeople, 15u);
  EXPECT_GT(positionsCompared, 150u);
  std::printf("%zu frames; %zu with people and no floor; %zu floor positions compared with the "
              "ground truth, worst error %.0f mm\n",
              frames.size(), hiddenWithPeople, positionsCompared, worstError);
}

}  // namespace
