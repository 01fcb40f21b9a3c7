// crowdscope-evaluate: runs the simulated camera and the people-segmentation
// module over scenes and prints how they did against the ground truth.
//
//   crowdscope-evaluate [OPTION...] SCENE.yaml [FRAMES]       one scene: its report
//   crowdscope-evaluate [OPTION...] SCENE.yaml|FOLDER...      a corpus: a table and the distribution
#include <getopt.h>
#include <signal.h>
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "corpus.h"
#include "corpus_report.h"
#include "evaluation.h"
#include "fault_pictures.h"
#include "targets.h"

namespace {

using namespace crowdscope::evaluate;

constexpr int kInterrupted = 130;  // as a shell reports a command ended by Ctrl-C

// The affinity mask comes first because it counts only the cores this process may run on, which
// can be fewer than the machine has. If it cannot be read, the cores online are used, and at least
// 1 is returned so that the default number of jobs is valid.
int cores() {
  cpu_set_t set;
  if (sched_getaffinity(0, sizeof set, &set) == 0) return CPU_COUNT(&set);
  const long online = sysconf(_SC_NPROCESSORS_ONLN);
  return online > 0 ? static_cast<int>(online) : 1;
}

// On standard output with status 0 when asked for, else on standard error with 2.
int usage(bool asked = false) {
  std::fprintf(asked ? stdout : stderr,
               "usage: crowdscope-evaluate [OPTION...] SCENE.yaml [FRAMES]\n"
               "       crowdscope-evaluate [OPTION...] RECORDING.oni [FRAMES]\n"
               "       crowdscope-evaluate [OPTION...] SCENE.yaml|FOLDER...\n"
               "Runs the simulated camera unpaced over a scene with the people-segmentation module and\n"
               "scores the module against the camera's ground truth. One scene: its report. Several, or\n"
               "folders (every .yaml file in them): all of them in parallel, each in a process of its\n"
               "own, a line per scene and the distribution over the corpus, against the targets. A\n"
               "recording of a simulated scene (crowdscope-record) plays on the OpenNI 2 bridge and is\n"
               "scored against the truth kept beside it.\n"
               "  -j, --jobs N          scenes at once (default: one per core, here %d)\n"
               "  -n, --frames N        frames of each scene (default: the scene's whole length)\n"
               "      --keep DIR        keep the truth and the module's labels: truth.txt, persons.bin,\n"
               "                        objects.bin and labels.bin in DIR (a corpus: in DIR/SCENE/);\n"
               "                        600 KB a frame for each map\n"
               "      --events DIR      write what goes wrong, frame by frame, to DIR/events.txt\n"
               "                        (a corpus: DIR/SCENE/events.txt)\n"
               "      --pictures DIR    write a picture, truth beside labels, of each frame in which\n"
               "                        something starts to go wrong: DIR/frame-NNNNNN.png (a corpus:\n"
               "                        DIR/SCENE/frame-NNNNNN.png), at most %d a scene\n"
               "      --allow-collisions  score scenes whose people walk through each other or\n"
               "                        through objects all the same\n"
               "Exit status: 0 when every scene was evaluated, 1 when one could not be, 2 for bad\n"
               "usage, 130 when interrupted (Ctrl-C: a corpus prints the scenes it has finished).\n",
               cores(), FaultPictures::kMaxPictures);
  return asked ? 0 : 2;
}

// Accepts text only if all of it is a number within the limits, and leaves value untouched
// otherwise. Empty text is caught by end not moving, "12x" by what remains after the 12, and a
// number too big for long by errno, which strtol sets but does not clear. The limits must fit in
// an int for the cast to keep the number.
bool wholeNumber(const char* text, long low, long high, int& value) {
  char* end = nullptr;
  errno = 0;
  const long parsed = std::strtol(text, &end, 10);
  if (end == text || *end != '\0' || errno != 0 || parsed < low || parsed > high) return false;
  value = static_cast<int>(parsed);
  return true;
}

// Runs the scene in this process, so a failure or an interruption leaves as an exception for main
// to report. Missed targets are printed but do not change the exit status.
int evaluateOne(const std::string& path, const EvaluationOptions& options) {
  const Evaluation evaluation = evaluateSceneFile(path, options);
  printReport(evaluation.report, path.c_str());
  std::printf("  failed waits           %d\n", evaluation.failedWaits);
  std::printf("  time per frame         %.0f us mean, %.0f us max\n", evaluation.meanMicroseconds,
              evaluation.maxMicroseconds);
  const std::vector<std::string> missed = missedTargets(evaluation.report);
  std::string names;
  // Each name brings its own leading space, as does " none", which is why the format below has
  // none before %s.
  for (const std::string& name : missed) names += " " + name;
  std::printf("  missed targets        %s\n", missed.empty() ? " none" : names.c_str());
  return 0;
}

// One line a scene, or a line that overwrites itself on a terminal.
void showProgress(const SceneOutcome& outcome, size_t done, size_t total) {
  const bool terminal = isatty(STDERR_FILENO) != 0;
  char result[32] = "not evaluated";
  if (outcome.evaluated) std::snprintf(result, sizeof result, "MOTA %.4f", outcome.evaluation.report.mota());
  // On a terminal the line is cleared and rewritten in place, and the newline is held back until
  // the last scene so that the next call can overwrite it. Redirected output gets no control codes
  // and one line per scene.
  std::fprintf(stderr, "%s[%zu/%zu] %s: %s%s", terminal ? "\r\033[K" : "", done, total, outcome.scene.name.c_str(),
               result, terminal && done < total ? "" : "\n");
  std::fflush(stderr);
}

// Ctrl-C or a polite kill: the scenes under way stop and clean up after
// themselves, and a corpus prints what it has.
void stopOnSignals() {
  // Zeroed flags leave out SA_RESTART, so a blocking call that a signal cuts short can fail with
  // EINTR rather than resume. The handler itself only sets a flag, which the frame loop reads
  // before each frame.
  struct sigaction action {};
  action.sa_handler = [](int) { requestStop(); };
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  // Values from 256 up cannot clash with the characters getopt_long returns for the short options.
  enum { kKeep = 256, kEvents, kPictures, kAllowCollisions };
  const option longOptions[] = {{"jobs", required_argument, nullptr, 'j'},
                                {"frames", required_argument, nullptr, 'n'},
                                {"keep", required_argument, nullptr, kKeep},
                                {"events", required_argument, nullptr, kEvents},
                                {"pictures", required_argument, nullptr, kPictures},
                                {"allow-collisions", no_argument, nullptr, kAllowCollisions},
                                {"help", no_argument, nullptr, 'h'},
                                {nullptr, 0, nullptr, 0}};
  CorpusOptions corpus;
  corpus.jobs = cores();
  // A reference into the corpus options, so that one pass over the arguments serves both a single
  // scene and a corpus.
  EvaluationOptions& options = corpus.scene;
  for (int c; (c = getopt_long(argc, argv, "j:n:h", longOptions, nullptr)) != -1;) {
    switch (c) {
      case 'j':
        if (!wholeNumber(optarg, 1, 4096, corpus.jobs)) {
          std::fprintf(stderr, "crowdscope-evaluate: --jobs takes a whole number from 1 to 4096, not '%s'\n", optarg);
          return 2;
        }
        break;
      case 'n':
        if (!wholeNumber(optarg, 1, 1000000, options.frames)) {
          std::fprintf(stderr, "crowdscope-evaluate: FRAMES must be a whole number from 1 to 1000000, not '%s'\n",
                       optarg);
          return 2;
        }
        break;
      case kKeep: options.keepFolder = optarg; break;
      case kEvents: options.eventsFolder = optarg; break;
      case kPictures: options.picturesFolder = optarg; break;
      case kAllowCollisions: options.allowCollisions = true; break;
      case 'h': return usage(true);
      // getopt_long has already named the bad option on standard error, so only the usage is
      // added.
      default: return usage();
    }
  }
  // getopt_long moves the arguments that are not options to the end, so options may also follow
  // the scenes, and optind is where the paths begin.
  std::vector<std::string> paths(argv + optind, argv + argc);
  if (paths.empty()) return usage();

  // One scene file, perhaps with its frames: the report of that scene alone.
  const bool oneScene = (paths.size() == 1 || (paths.size() == 2 && std::isdigit(static_cast<unsigned char>(paths[1][0])))) &&
                        !std::filesystem::is_directory(paths[0]);
  // A second argument that starts with a digit is taken as the frame count, and overrides
  // --frames: "walk.yaml 300" runs 300 frames. A scene file named 12.yaml in that place is refused
  // here, while ./12.yaml makes the two a corpus.
  if (oneScene && paths.size() == 2 && !wholeNumber(paths[1].c_str(), 1, 1000000, options.frames)) {
    std::fprintf(stderr, "crowdscope-evaluate: FRAMES must be a whole number from 1 to 1000000, not '%s'\n",
                 paths[1].c_str());
    return 2;
  }
  // Installed once the arguments are accepted and before any evaluation starts, so an interruption
  // from here on goes through the stop flag.
  stopOnSignals();
  try {
    if (oneScene) return evaluateOne(paths[0], options);
    const std::vector<SceneFile> scenes = findScenes(paths);
    // More jobs than scenes would stand idle: 8 cores and 3 scenes give 3 at once. The report is
    // handed this same number.
    corpus.jobs = std::min(corpus.jobs, static_cast<int>(scenes.size()));
    std::fprintf(stderr, "crowdscope-evaluate: %zu scenes, %d at once\n", scenes.size(), corpus.jobs);
    const std::vector<SceneOutcome> outcomes = evaluateCorpus(scenes, corpus, showProgress);
    // Printed before the stop flag is looked at, so an interrupted corpus still shows what it
    // finished.
    printCorpusReport(outcomes, corpus.jobs, stdout);
    if (stopRequested()) {
      std::fprintf(stderr, "crowdscope-evaluate: interrupted\n");
      return kInterrupted;
    }
    // A single scene without a result makes the whole run fail, after the report has shown the
    // others.
    for (const SceneOutcome& outcome : outcomes) {
      if (!outcome.evaluated) return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "crowdscope-evaluate: %s\n", error.what());
    // An interrupted single scene arrives here as an ordinary exception, and the stop flag is what
    // tells it from a failure: 130 rather than 1.
    return stopRequested() ? kInterrupted : 1;
  }
  return 0;
}
