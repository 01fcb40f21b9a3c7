// What generated people do, drawn for a site: walk through, stop and look, run,
// stand from the first frame, walk in pairs, stand in groups, queue. Each draw
// gives a candidate (or a group of them) for the PeoplePlanner, which keeps it
// only if the scene stays sound; kinds draw again when it does not.
#pragma once

#include <optional>
#include <vector>

#include "people_planner.h"
#include "random.h"
#include "site.h"

namespace crowdscope::scenes {

using Group = std::vector<Planned>;

// Who comes to a place, as shares of everyone drawn.
struct Visitors {
  double children = 0.15;
  double carrying = 0.15;     // a bag, a backpack, a suitcase or a pushchair
  double wheelchairs = 0.02;  // adults in a wheelchair
  double postures = 0.2;      // of stops: crouching or bending; as many turn to look
  double gestures = 0.15;     // of those standing from the first frame: waving, pointing, arms up or out
};

class Behaviours {
 public:
  Behaviours(const Site& site, double length, const Visitors& visitors)
      : site_(site), length_(length), visitors_(visitors) {}

  // Comes in unseen at a random time (or at `enter`), walks to `stops` places
  // in view (standing at each for up to `longestStop` seconds), and leaves unseen.
  std::optional<Group> walker(Random& random, int stops, double longestStop,
                              std::optional<double> enter = std::nullopt) const;
  // Runs through the view at 2.5 to 4 m/s.
  std::optional<Group> runner(Random& random) const;
  // Stands in view from the first frame; leaves after a while, or stays.
  std::optional<Group> standerFromStart(Random& random) const;
  // Two people walking side by side (a parent and child now and then), often
  // hand in hand.
  std::optional<Group> pair(Random& random) const;
  // Two to `largest` people standing together in view, there from the first
  // frame or arriving one after another, leaving one by one; `touching`: shoulder
  // to shoulder, facing the group's middle.
  std::optional<Group> standingGroup(Random& random, int largest, bool touching) const;
  // Sits on a bench (a box of seat height) for a while, from the first frame or
  // walking up to it; none when the room has no bench in view.
  std::optional<Group> sitter(Random& random) const;
  // Leans on a wall in view, from the first frame or walking up to it.
  std::optional<Group> leaner(Random& random) const;
  // People waiting in line before `counter` (a point in front of it) along
  // the unit direction `back`, served one after another and leaving: a few
  // from the first frame, the others joining through the scene, `people` in all.
  std::optional<Group> queue(Random& random, FloorPoint counter, FloorPoint back, int people) const;

 private:
  // A way into the view: waypoints from an unseen place (beyond a door, an open
  // side, or a part of the room the camera does not see) into the room, from
  // where a straight walk to `to` is clear. Empty when none is found.
  std::vector<FloorPoint> wayIn(Random& random, float height, float radius, FloorPoint to) const;
  // The same the other way: from `from` out of view.
  std::vector<FloorPoint> wayOut(Random& random, float height, float radius, FloorPoint from) const;
  std::optional<FloorPoint> placeInView(Random& random, float height, float radius) const;
  // A visitor: body, what they carry, the room they need.
  Planned someone(Random& random) const;
  // What a visitor does at a stop: crouch, bend, or turn to look, now and then.
  void stopAt(Random& random, const simcam::Person& person, simcam::Waypoint& stop) const;
  // Arrives unseen at a place, waits there as `at` says, and leaves unseen
  // (`fromStart`: there from the first frame); `approach` is where they walk up from.
  std::optional<Group> visit(Random& random, Planned planned, const simcam::Waypoint& at, FloorPoint approach,
                             bool fromStart, const std::string& what) const;
  double enterTime(Random& random) const;

  const Site& site_;
  double length_;
  Visitors visitors_;
};

}  // namespace crowdscope::scenes
