/*
 * Turns the faults of one frame into lines of text, in the order misses, false users, switches,
 * floor. The faults come from the scorer, and the truth of the same frame supplies what they lack:
 * how much of a missed person showed, and how many readings the floor had. Nothing is written for
 * a frame without faults.
 */
#include "frame_events.h"

#include <cstdio>

namespace crowdscope::evaluate {
namespace {

// Null when the truth lists no such person; the miss is then logged without its bracketed details.
const PersonInView* findPerson(const TruthFrame& truth, uint16_t id) {
  for (const PersonInView& person : truth.people) {
    if (person.id == id) return &person;
  }
  return nullptr;
}

}  // namespace

void FrameEventLog::write(const TruthFrame& truth, const FrameFaults& faults) {
  std::FILE* out = file_.get();
  char when[48];
  std::snprintf(when, sizeof when, "frame %u %.2f s: ", truth.id, truth.timestamp / 1e6);
  for (const FrameFaults::Miss& miss : faults.misses) {
    std::fprintf(out, "%smiss: person %u, %u readings", when, miss.person, miss.pixels);
    if (const PersonInView* person = findPerson(truth, miss.person)) {
      // The share is rounded down: 950 readings of a 2500-pixel silhouette give 38. An empty
      // silhouette counts as 100 and avoids dividing by zero.
      const unsigned shown = person->silhouette > 0 ? 100 * person->pixels / person->silhouette : 100;
      std::fprintf(out, " (%u %% of the body%s%s)", shown, person->whole ? "" : ", cut by the picture's edge",
                   person->carried > 0 ? ", carrying something" : "");
    }
    std::fputc('\n', out);
  }
  for (const FrameFaults::FalseUser& user : faults.falseUsers) {
    std::fprintf(out, "%sfalse user: label %u, %u pixels%s\n", when, user.label, user.pixels,
                 user.onMovedObject ? ", on a moved object" : "");
  }
  for (const FrameFaults::Switch& change : faults.switches) {
    std::fprintf(out, "%sswitch: person %u now has label %u", when, change.person, change.label);
    // A previous label of 0 means there is none to tell, and an unchanged label would only repeat
    // what the line already says.
    if (change.previousLabel != 0 && change.previousLabel != change.label) {
      std::fprintf(out, ", had label %u", change.previousLabel);
    }
    if (change.previousPerson != 0) {
      std::fprintf(out, ", which showed person %u without a break", change.previousPerson);
    }
    std::fputc('\n', out);
  }
  switch (faults.floor) {
    case FrameFaults::Floor::fine:
      break;
    case FrameFaults::Floor::missed:
      std::fprintf(out, "%sfloor missed: %u readings show it\n", when, truth.floorPixels);
      break;
    case FrameFaults::Floor::reportedWithoutFloor:
      std::fprintf(out, "%sfloor reported while none shows\n", when);
      break;
    case FrameFaults::Floor::off:
      std::fprintf(out, "%sfloor off: %.2f degrees, %.1f mm\n", when, faults.floorAngle, faults.floorOffset);
      break;
  }
}

}  // namespace crowdscope::evaluate
