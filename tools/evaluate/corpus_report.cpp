/*
 * Writes the evaluation of a corpus as text: a table with a row for each scene, then figures for
 * the whole corpus, then the reasons for scenes that were not evaluated. One pass over the
 * outcomes adds up counts, keeps the worst values and collects the MOTA of each scene with people
 * to find. The summary lines turn these into percentiles and rates and append a mark where a
 * target is missed. Scenes without an evaluation are left out of all sums, and scenes without
 * people also out of the MOTA figures.
 */
#include "corpus_report.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "targets.h"

namespace crowdscope::evaluate {
namespace {

const char* const kMissed = "   <- misses the target";

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& word : words) text += (text.empty() ? "" : ", ") + word;
  return text;
}

// The scale is a double, so the division keeps its fraction: 3 false users in 20000 frames, scaled
// to 10000, give 1.5. An empty base gives 0 instead of a division by zero.
double per(uint64_t count, uint64_t base, double scale) { return base == 0 ? 0 : count * scale / base; }

void printTable(const std::vector<SceneOutcome>& outcomes, std::FILE* out) {
  // Starts at the length of the heading "scene" and grows to the longest name, so that the columns
  // line up.
  int width = 5;
  for (const SceneOutcome& outcome : outcomes) width = std::max(width, int(outcome.scene.name.size()));
  std::fprintf(out, "%-*s  people frames   MOTA  misses  false  moved switches floor label start never"
                    "  us/frame  missed targets\n",
               width, "scene");
  for (const SceneOutcome& outcome : outcomes) {
    // The report of such a scene was never filled in, so its row shows no numbers.
    if (!outcome.evaluated) {
      std::fprintf(out, "%-*s  not evaluated (below)\n", width, outcome.scene.name.c_str());
      continue;
    }
    const Report& r = outcome.evaluation.report;
    std::fprintf(out, "%-*s  %6d %6llu %6.4f %7llu %6llu %6llu %8llu %5llu %5d %5d %5d  %8.0f  %s\n", width,
                 outcome.scene.name.c_str(), r.maxPeopleInView, static_cast<unsigned long long>(r.frames), r.mota(),
                 static_cast<unsigned long long>(r.misses), static_cast<unsigned long long>(r.falseUsers),
                 static_cast<unsigned long long>(r.falseUsersOnMovedObjects),
                 static_cast<unsigned long long>(r.switches), static_cast<unsigned long long>(r.floorFailures()),
                 r.maxFramesToLabel, r.maxFramesToLabelAtStart, r.peopleNeverLabelled,
                 outcome.evaluation.meanMicroseconds, joined(missedTargets(r)).c_str());
  }
}

}  // namespace

// Sorts its own copy, so the caller's order stays. p goes from 0, the smallest value, to 100, the
// largest; no values give 0.
double percentile(std::vector<double> values, double p) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  // The rank may fall between two values, which are then mixed in proportion. For 0.8, 0.9 and 1.0
  // with p = 5 the rank is 0.05 * 2 = 0.1, giving 0.8 + 0.1 * 0.1 = 0.81.
  const double rank = p / 100 * (values.size() - 1);
  const size_t below = static_cast<size_t>(std::floor(rank));
  // At p = 100 the rank is the last index, and the value after it would lie outside the vector.
  const size_t above = std::min(below + 1, values.size() - 1);
  return values[below] + (rank - below) * (values[above] - values[below]);
}

void printCorpusReport(const std::vector<SceneOutcome>& outcomes, int jobs, std::FILE* out) {
  printTable(outcomes, out);

  // Holds sums, except for the two label delays, which keep the largest value of any scene.
  Report total;
  std::vector<double> motas;
  int evaluated = 0, crowds = 0, crowdsBelow = 0, others = 0, othersBelow = 0;
  int floorScenes = 0, lateScenes = 0;
  double weightedMicroseconds = 0, maxMicroseconds = 0;
  for (const SceneOutcome& outcome : outcomes) {
    if (!outcome.evaluated) continue;
    ++evaluated;
    const Report& r = outcome.evaluation.report;
    total.frames += r.frames;
    total.truthPeople += r.truthPeople;
    total.misses += r.misses;
    total.falseUsers += r.falseUsers;
    total.falseUsersOnMovedObjects += r.falseUsersOnMovedObjects;
    total.switches += r.switches;
    total.floorMissedFrames += r.floorMissedFrames;
    total.floorOffFrames += r.floorOffFrames;
    total.floorFalseFrames += r.floorFalseFrames;
    total.maxFramesToLabel = std::max(total.maxFramesToLabel, r.maxFramesToLabel);
    total.maxFramesToLabelAtStart = std::max(total.maxFramesToLabelAtStart, r.maxFramesToLabelAtStart);
    total.peopleNeverLabelled += r.peopleNeverLabelled;
    // The comparison adds 0 or 1, so this counts scenes while the totals above count frames.
    floorScenes += r.floorFailures() > 0;
    // A scene counts once as late, whichever of the three conditions it fails and however many.
    lateScenes += r.maxFramesToLabel > kTargets.framesToLabel ||
                  r.maxFramesToLabelAtStart > kTargets.framesToLabelAtStart || r.peopleNeverLabelled > 0;
    // Weighted by frames so that the later division gives the mean per frame: 100 us over 100
    // frames and 200 us over 300 frames make 70000 / 400 = 175 us, not 150.
    weightedMicroseconds += outcome.evaluation.meanMicroseconds * r.frames;
    maxMicroseconds = std::max(maxMicroseconds, outcome.evaluation.maxMicroseconds);
    if (r.truthPeople == 0) continue;  // nobody to find: no MOTA
    motas.push_back(r.mota());
    // Each scene is held against its own target from motaTarget. A scene that reaches the target
    // exactly is not below it.
    const bool below = r.mota() < motaTarget(r);
    // The most people in view at once decide the group, and exactly crowdFrom people already make
    // a crowd.
    if (r.maxPeopleInView >= kTargets.crowdFrom) {
      ++crowds;
      crowdsBelow += below;
    } else {
      ++others;
      othersBelow += below;
    }
  }

  const int notEvaluated = static_cast<int>(outcomes.size()) - evaluated;
  std::fprintf(out, "\ncorpus: %zu scenes", outcomes.size());
  if (notEvaluated > 0) std::fprintf(out, " (%d not evaluated, below)", notEvaluated);
  std::fprintf(out, ", %llu frames, %llu person-frames to find\n", static_cast<unsigned long long>(total.frames),
               static_cast<unsigned long long>(total.truthPeople));
  // Taken over scenes, so a short scene weighs as much as a long one. Percentile 0, printed below
  // as the worst, is the minimum.
  const double median = percentile(motas, 50);
  const double fifth = percentile(motas, 5);
  std::fprintf(out, "  MOTA               median %.4f (target %.2f), 5th percentile %.4f (%.2f), worst %.4f,"
                    " over the %zu scenes with people to find%s\n",
               median, kTargets.medianMota, fifth, kTargets.fifthPercentileMota, percentile(motas, 0),
               motas.size(), median < kTargets.medianMota || fifth < kTargets.fifthPercentileMota ? kMissed : "");
  // Pointers into outcomes, which is not changed here, spare copying the evaluations.
  std::vector<const SceneOutcome*> lowest;
  for (const SceneOutcome& outcome : outcomes) {
    if (outcome.evaluated && outcome.evaluation.report.truthPeople > 0) lowest.push_back(&outcome);
  }
  const size_t shown = std::min<size_t>(lowest.size(), 5);
  // Orders only the first shown entries, lowest MOTA first, and leaves the rest unsorted. With
  // fewer than five scenes shown is their number, so the middle iterator stays within range.
  std::partial_sort(lowest.begin(), lowest.begin() + shown, lowest.end(), [](const auto* a, const auto* b) {
    return a->evaluation.report.mota() < b->evaluation.report.mota();
  });
  std::fprintf(out, "  lowest MOTA       ");
  for (size_t i = 0; i < shown; ++i) {
    std::fprintf(out, "%s %s %.4f", i == 0 ? "" : ",", lowest[i]->scene.name.c_str(),
                 lowest[i]->evaluation.report.mota());
  }
  std::fprintf(out, "\n");
  std::fprintf(out, "  below their MOTA   %d of %d scenes with fewer than %d people (target %.2f), %d of %d crowds"
                    " (%.2f)%s\n",
               othersBelow, others, kTargets.crowdFrom, kTargets.sceneMota, crowdsBelow, crowds, kTargets.crowdMota,
               othersBelow + crowdsBelow > 0 ? kMissed : "");
  std::fprintf(out, "  misses             %.2f per 1000 person-frames\n", per(total.misses, total.truthPeople, 1000));
  // The target is stated per 10000 frames, so this rate is the one compared; the rate per
  // person-frame is printed only for information.
  const double falsePerFrames = per(total.falseUsers, total.frames, 10000);
  // Noise is what remains after the users on moved objects. Those have to be included in
  // falseUsers, because per takes an unsigned count and a negative difference would wrap to a huge
  // one.
  std::fprintf(out, "  false users        %.2f per 1000 person-frames; %.2f per 10000 frames (target %.0f):"
                    " %.2f on moved objects, %.2f on noise%s\n",
               per(total.falseUsers, total.truthPeople, 1000), falsePerFrames,
               kTargets.falseUsersPerTenThousandFrames, per(total.falseUsersOnMovedObjects, total.frames, 10000),
               per(total.falseUsers - total.falseUsersOnMovedObjects, total.frames, 10000),
               falsePerFrames > kTargets.falseUsersPerTenThousandFrames ? kMissed : "");
  // Based on person-frames, not frames: 4 switches in 2000 person-frames give 2.00, however many
  // people shared a frame.
  const double switchRate = per(total.switches, total.truthPeople, 1000);
  std::fprintf(out, "  identity switches  %.2f per 1000 person-frames (target %.0f)%s\n", switchRate,
               kTargets.switchesPerThousandPersonFrames,
               switchRate > kTargets.switchesPerThousandPersonFrames ? kMissed : "");
  // The target is zero, so a single failed frame in any scene sets the mark.
  std::fprintf(out, "  floor failures     %llu frames in %d scenes (missed %llu, off %llu, reported without"
                    " floor %llu; target 0)%s\n",
               static_cast<unsigned long long>(total.floorFailures()), floorScenes,
               static_cast<unsigned long long>(total.floorMissedFrames),
               static_cast<unsigned long long>(total.floorOffFrames),
               static_cast<unsigned long long>(total.floorFalseFrames), total.floorFailures() > 0 ? kMissed : "");
  // The mark follows the number of late scenes, which covers both delays and the people never
  // labelled.
  std::fprintf(out, "  first label        worst %d frames after entering (target %d), %d at the start (target %d),"
                    " %d people never labelled; %d scenes late%s\n",
               total.maxFramesToLabel, kTargets.framesToLabel, total.maxFramesToLabelAtStart,
               kTargets.framesToLabelAtStart, total.peopleNeverLabelled, lateScenes, lateScenes > 0 ? kMissed : "");
  // The average is over frames, while the worst is the largest maximum of any scene. With no
  // frames the average is 0.
  std::fprintf(out, "  module time        %.0f us a frame on average, %.0f us at worst (%d scenes at once)\n",
               total.frames > 0 ? weightedMicroseconds / total.frames : 0.0, maxMicroseconds, jobs);

  // The reasons come last because each may run over several lines, with the child's own output
  // after the first.
  if (notEvaluated == 0) return;
  std::fprintf(out, "\nnot evaluated:\n");
  for (const SceneOutcome& outcome : outcomes) {
    if (!outcome.evaluated) std::fprintf(out, "%s\n", outcome.error.c_str());
  }
}

}  // namespace crowdscope::evaluate
