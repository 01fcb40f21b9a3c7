// A bridge's settings file in its config folder: YAML, a flat map of single
// values, every key optional. Unknown keys and keys given twice are errors
// (they are usually typing mistakes).
#pragma once

#include <initializer_list>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace crowdscope::depth_node {

class SettingsError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

class SettingsFile {
 public:
  // Reads configDir/fileName when both exist; throws SettingsError naming the
  // file, the line and what is wrong.
  SettingsFile(const char* configDir, const char* fileName, std::initializer_list<const char*> knownKeys);

  const std::string& folder() const { return folder_; }  // empty without a config folder

  std::string text(const char* key, const std::string& fallback) const;
  bool flag(const char* key, bool fallback) const;
  // One of the choices; the first is the fallback.
  std::string choice(const char* key, std::initializer_list<const char*> choices) const;

 private:
  struct Value {
    std::string text;
    int line;
  };
  [[noreturn]] void fail(int line, const std::string& what) const;

  std::string folder_;
  std::string path_;
  std::map<std::string, Value> values_;
};

}  // namespace crowdscope::depth_node
