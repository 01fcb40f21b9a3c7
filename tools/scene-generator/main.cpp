// crowdscope-scene-generate: scene files for the simulated camera that nobody
// tuned, of named kinds of place, the same for the same kind and number.
//
//   crowdscope-scene-generate KIND NUMBER [-o FILE]
//   crowdscope-scene-generate --corpus LIST DIR
//   crowdscope-scene-generate --kinds
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "kinds.h"

namespace {

namespace fs = std::filesystem;
using crowdscope::scenes::generateScene;
using crowdscope::scenes::kinds;

int usage() {
  std::fprintf(stderr,
               "usage: crowdscope-scene-generate KIND NUMBER [-o FILE]   one scene (to standard output)\n"
               "       crowdscope-scene-generate --corpus LIST DIR        every 'KIND NUMBER' line of LIST as DIR/KIND-NUMBER.yaml\n"
               "       crowdscope-scene-generate --kinds                  the kinds of scene\n");
  return 2;
}

// Takes the text only if strtoul read all of it: "12x" leaves end at the x and is refused, and an
// empty text, which would read as 0, is refused by name. A leading minus needs its own test
// because strtoul would negate the value into a large positive one. On false, `number` is left as
// it was.
bool parseNumber(const std::string& text, std::uint32_t& number) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || text[0] == '-' || value > 0xFFFFFFFFul) return false;
  number = static_cast<std::uint32_t>(value);
  return true;
}

// Writes beside the target and renames over it, so a reader finds either the old file or the whole
// new one, never half a scene.
void write(const fs::path& path, const std::string& text) {
  const fs::path partial = path.string() + ".partial";
  {
    // The block closes the stream before the rename. A file that failed to open also ends in the
    // throw below, since flush() leaves the stream in its failed state.
    std::ofstream out(partial, std::ios::binary);
    out << text;
    if (!out.flush()) throw std::runtime_error(path.string() + ": cannot write the scene file");
  }
  std::error_code error;
  fs::rename(partial, path, error);
  if (error) throw std::runtime_error(path.string() + ": cannot write the scene file: " + error.message());
}

struct Entry {
  std::string kind;
  std::uint32_t number = 0;
};

std::vector<Entry> readList(const std::string& path) {
  std::ifstream in(path);
  if (!in) throw std::runtime_error(path + ": cannot read the list of scenes");
  std::vector<Entry> entries;
  std::string line;
  // Counts blank and comment lines too, so that the number in an error matches the line in an
  // editor.
  for (int lineNumber = 1; std::getline(in, line); ++lineNumber) {
    // Without a '#', find gives npos and substr keeps the whole line; "hall 3 # busy" becomes
    // "hall 3 ".
    const std::string content = line.substr(0, line.find('#'));
    std::istringstream fields(content);
    Entry entry;
    std::string number, extra;
    if (!(fields >> entry.kind)) continue;  // blank or comment
    // The read into `extra` has to fail: a third word makes the line wrong. parseNumber comes last
    // and fills the entry's number.
    if (!(fields >> number) || (fields >> extra) || !parseNumber(number, entry.number)) {
      throw std::runtime_error(path + ":" + std::to_string(lineNumber) + ": expected 'KIND NUMBER', got '" + line + "'");
    }
    entries.push_back(entry);
  }
  return entries;
}

// A scene file this program wrote: its first line says so.
bool generated(const fs::path& path) {
  std::ifstream in(path);
  std::string first;
  std::getline(in, first);
  // rfind with position 0 tests only the start of the line. An empty or unreadable file leaves
  // `first` empty and so counts as not generated, which keeps it from removal.
  return first.rfind("# ", 0) == 0 && first.find(": written by crowdscope-scene-generate ") != std::string::npos;
}

// Reads the whole list before touching the folder, so a malformed line changes nothing there. An
// unknown kind shows only when its scene is generated: the exception then ends the run with the
// earlier scenes written and nothing removed.
int corpus(const std::string& listPath, const fs::path& folder) {
  const std::vector<Entry> entries = readList(listPath);
  fs::create_directories(folder);
  const bool progress = isatty(STDERR_FILENO);
  std::set<std::string> names;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const std::string name = entries[i].kind + "-" + std::to_string(entries[i].number) + ".yaml";
    names.insert(name);
    write(folder / name, generateScene(entries[i].kind, entries[i].number));
    // The carriage return rewrites one line in place, and the trailing blanks cover the end of a
    // slightly longer name before it.
    if (progress) std::fprintf(stderr, "\r%zu of %zu scenes (%s)   ", i + 1, entries.size(), name.c_str());
  }
  if (progress) std::fprintf(stderr, "\n");
  // Scenes of an earlier list that this one no longer holds go; other files stay.
  int removed = 0;
  for (const fs::directory_entry& file : fs::directory_iterator(folder)) {
    const fs::path path = file.path();
    // The cheap tests come first, so only unlisted .yaml files are opened to read their first
    // line.
    if (path.extension() == ".yaml" && names.count(path.filename().string()) == 0 && generated(path)) {
      fs::remove(path);
      ++removed;
    }
  }
  // The temporary string behind the second c_str() lives until printf has returned.
  std::printf("%zu scenes in %s%s\n", entries.size(), folder.c_str(),
              removed > 0 ? (", " + std::to_string(removed) + " no longer listed removed").c_str() : "");
  return 0;
}

}  // namespace

// Exit codes: 0 for success, 2 for a wrong command line or an unknown kind, 1 for any other
// failure.
int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  try {
    if (args.size() == 1 && args[0] == "--kinds") {
      for (const auto& kind : kinds()) std::printf("%-10s %s\n", kind.name.c_str(), kind.description.c_str());
      return 0;
    }
    if (args.size() == 3 && args[0] == "--corpus") return corpus(args[1], args[2]);
    if (args.size() != 2 && !(args.size() == 4 && args[2] == "-o")) return usage();
    std::uint32_t number = 0;
    if (!parseNumber(args[1], number)) {
      std::fprintf(stderr, "crowdscope-scene-generate: NUMBER must be a whole number from 0 to 4294967295, not '%s'\n",
                   args[1].c_str());
      return 2;
    }
    // Made before any file is opened, so an unknown kind leaves an existing output file as it was.
    const std::string text = generateScene(args[0], number);
    if (args.size() == 4) {
      write(args[3], text);
    } else {
      std::fputs(text.c_str(), stdout);
    }
  } catch (const std::invalid_argument& error) {
    // This handler has to stand before the one for std::exception, the base class, which would
    // otherwise take the error and drop the list of kinds.
    std::string known;
    for (const auto& kind : kinds()) known += (known.empty() ? "" : ", ") + kind.name;
    std::fprintf(stderr, "crowdscope-scene-generate: %s (kinds: %s)\n", error.what(), known.c_str());
    return 2;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "crowdscope-scene-generate: %s\n", error.what());
    return 1;
  }
  return 0;
}
