// What changes in a generated room while its scene runs: a door that swings
// open and shut, a curtain drawn back or closed, a chair (or a prop) pushed to
// a new place, a crate set down or taken away. Each is one of the camera's
// moving objects, kept only where it fits (Site::addObject); people keep clear
// of everywhere it ever stands. Nobody is seen moving them: the scenes ask
// that a thing that moves, and stays where it was left, is not taken for a
// person.
#pragma once

#include "random.h"
#include "site.h"

namespace crowdscope::scenes {

// Each draws its object and tries a few places; false when none fitted.
// Every change happens between 15 % and 75 % of the scene's `length`, so that
// the room has settled again well before it ends.
bool swingDoor(Site& site, Random& random, double length);      // in a doorway of its own, cut into a wall
bool drawCurtain(Site& site, Random& random, double length);    // before a window, along a wall, or across the room
bool pushAside(Site& site, Random& random, double length, const char* what);  // a chair, a prop
bool setDown(Site& site, Random& random, double length);        // a crate, now and then taken away again

}  // namespace crowdscope::scenes
