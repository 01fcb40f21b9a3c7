// People for a site: each person drawn is checked against the room, the camera's
// view and everyone already in the scene, and kept only if the scene stays
// physically sound and worth watching; a kind draws again when one is refused.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "random.h"
#include "simcam/scene.h"
#include "simcam/scene_check.h"
#include "site.h"

namespace crowdscope::scenes {

// A person as planned: who they are, how much room their body takes on the
// floor, and what they do (written beside them in the scene file).
struct Planned {
  simcam::Person person;
  float radius = 0.3f;
  std::string role;
  int together = 0;  // people of one group (not 0) may come as close as their bodies allow
  int holdsHandOf = -1;  // the one of their group whose hand they hold (its index there)
};

// Height, build and walking speed of someone drawn from the people who visit
// such places: now and then a child, from 0.9 m, up to adults of 2.1 m.
simcam::Person drawBody(Random& random, double childShare);
// The room a person keeps from others and from the room as they walk: more
// than the collision check's disc (simcam::bodyRadius), for arms and a margin.
float personalSpace(const simcam::Person& person);

class PeoplePlanner {
 public:
  PeoplePlanner(const Site& site, double length);

  // Adds the people together if each of them is sound (see below) and none
  // comes too near another, of them or of the scene: else adds none of them.
  // Ids are given in order. A person is sound when they walk clear of walls
  // and furniture; come into the scene where the camera cannot see them
  // (unless they are there from the first frame) and leave it so (unless they
  // are still there at the end); and are seen for at least `seenSeconds`,
  // where neither the room nor another person hides them, and without hiding
  // anyone already there for longer than that one may be hidden.
  bool add(std::vector<Planned> group, double seenSeconds);

  const std::vector<Planned>& people() const { return people_; }
  double length() const { return length_; }

  // How busy the view is: the number of people in it, on average over the
  // scene, and the share of the scene in which nobody is.
  double meanInView() const;
  double emptyShare() const;
  // When the longest time with nobody in view begins and how long it lasts (s).
  std::pair<double, double> longestEmptySpan() const;

 private:
  struct Track {
    // At each time step: the body's disc, then those of what they push or roll
    // along (simcam::footprints); none while absent.
    std::vector<std::vector<simcam::Footprint>> at;
    std::vector<bool> seen;  // at each time step
    double seenSeconds = 0;
    double neededSeconds = 0;
    bool sound = false;
  };
  Track follow(const Planned& planned) const;
  std::vector<bool> empty() const;  // nobody in view, at each time step
  static bool apart(const Track& a, const Planned& first, const Track& b, const Planned& second);
  // Takes from `behind` the times at which `inFront` hides its middle.
  void hide(Track& behind, const Planned& who, const Track& inFront, const Planned& other) const;

  const Site& site_;
  double length_;
  std::vector<Planned> people_;
  std::vector<Track> tracks_;
  int groups_ = 0;
};

}  // namespace crowdscope::scenes
