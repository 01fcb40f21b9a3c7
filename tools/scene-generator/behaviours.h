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

class Behaviours {
 public:
  Behaviours(const Site& site, double length, double childShare)
      : site_(site), length_(length), childShare_(childShare) {}

  // Comes in unseen at a random time (or at `enter`), walks to `stops` places
  // in view (standing at each for up to `longestStop` seconds), and leaves unseen.
  std::optional<Group> walker(Random& random, int stops, double longestStop,
                              std::optional<double> enter = std::nullopt) const;
  // Runs through the view at 2.5 to 4 m/s.
  std::optional<Group> runner(Random& random) const;
  // Stands in view from the first frame; leaves after a while, or stays.
  std::optional<Group> standerFromStart(Random& random) const;
  // Two people walking side by side (a parent and child now and then).
  std::optional<Group> pair(Random& random) const;
  // Two to `largest` people standing together in view, there from the first
  // frame or arriving one after another, leaving one by one.
  std::optional<Group> standingGroup(Random& random, int largest) const;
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
  simcam::Person body(Random& random) const { return drawBody(random, childShare_); }
  double enterTime(Random& random) const;

  const Site& site_;
  double length_;
  double childShare_;
};

}  // namespace crowdscope::scenes
