/*
 * Loads a flat YAML map into values_, each text kept with its line, and converts a value only when
 * a getter asks for it. Problems of form, such as unknown or repeated keys, are therefore thrown
 * by the constructor, and a value of the wrong kind by text(), flag() or choice(). Both ways end
 * in fail(), which puts path and line before the message.
 */
#include "depth_node/settings_file.h"

#include <yaml-cpp/yaml.h>

#include <filesystem>

namespace crowdscope::depth_node {

namespace {

std::string listed(std::initializer_list<const char*> words, const char* separator) {
  std::string list;
  for (const char* word : words) list += (list.empty() ? "" : separator) + std::string(word);
  return list;
}

}  // namespace

SettingsFile::SettingsFile(const char* configDir, const char* fileName, std::initializer_list<const char*> knownKeys) {
  if (configDir == nullptr) return;
  folder_ = configDir;
  path_ = (std::filesystem::path(configDir) / fileName).string();
  // Without the file values_ stays empty and the getters give their fallbacks, but folder()
  // already names the config folder.
  if (!std::filesystem::exists(path_)) return;

  YAML::Node root;
  try {
    root = YAML::LoadFile(path_);
  } catch (const YAML::BadFile&) {
    throw SettingsError(path_ + ": cannot be read");
  } catch (const YAML::Exception& error) {
    // yaml-cpp counts lines from 0, people from 1.
    fail(error.mark.line + 1, error.msg);
  }
  if (root.IsNull()) return;
  if (!root.IsMap()) fail(root.Mark().line + 1, "expected keys with values, such as '" + std::string(*knownKeys.begin()) + ": ...'");
  for (const auto& entry : root) {
    const std::string key = entry.first.Scalar();
    const int line = entry.first.Mark().line + 1;
    bool known = false;
    for (const char* k : knownKeys) known = known || key == k;
    if (!known) fail(line, "unknown key '" + key + "' (known keys: " + listed(knownKeys, ", ") + ")");
    if (values_.count(key) != 0) fail(line, "the key '" + key + "' is given twice");
    // A key with nothing after its colon is a null, not a scalar, and fails here. An empty quoted
    // string is a scalar and gets through, which is why text() checks for it.
    if (!entry.second.IsScalar()) fail(line, key + ": expected a single value");
    values_[key] = {entry.second.Scalar(), line};
  }
}

void SettingsFile::fail(int line, const std::string& what) const {
  throw SettingsError(path_ + ":" + std::to_string(line) + ": " + what);
}

std::string SettingsFile::text(const char* key, const std::string& fallback) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return fallback;
  if (found->second.text.empty()) fail(found->second.line, std::string(key) + ": expected a value");
  return found->second.text;
}

bool SettingsFile::flag(const char* key, bool fallback) const {
  const auto found = values_.find(key);
  if (found == values_.end()) return fallback;
  // The comparison is exact: 'True' or 'yes' is an error, not a fallback.
  if (found->second.text == "true") return true;
  if (found->second.text == "false") return false;
  fail(found->second.line, std::string(key) + ": expected true or false, got '" + found->second.text + "'");
}

std::string SettingsFile::choice(const char* key, std::initializer_list<const char*> choices) const {
  const auto found = values_.find(key);
  // choices must not be empty, as its first entry is read here without a check.
  if (found == values_.end()) return *choices.begin();
  for (const char* choice : choices) {
    if (found->second.text == choice) return choice;
  }
  fail(found->second.line, std::string(key) + ": expected " + listed(choices, " or ") + ", got '" + found->second.text + "'");
}

}  // namespace crowdscope::depth_node
