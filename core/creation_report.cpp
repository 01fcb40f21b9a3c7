/*
 * The report is put together in a fixed order: what the enumeration errors say, then what the
 * registry file says, then a hint for the node type. creation_report walks the error list itself
 * and takes the module files from registered_module_files, which finds them by plain text search;
 * the path from module_registry_path serves both the reading and the messages. Nothing is printed
 * or kept between calls.
 */
#include "core/creation_report.h"

#include <XnOpenNI.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace {

const char* node_name(XnProductionNodeType type) {
  switch (type) {
    case XN_NODE_TYPE_DEPTH:
      return "depth generator";
    case XN_NODE_TYPE_SCENE:
      return "scene analyzer";
    case XN_NODE_TYPE_USER:
      return "user generator";
    default:
      return "node of this type";
  }
}

// The files of the registry's <Module path="..."/> entries.
std::vector<std::string> registered_module_files(const std::string& registry) {
  // A registry that cannot be opened leaves the text empty, so the result is an empty list rather
  // than an error.
  std::ifstream in(registry);
  std::stringstream text;
  text << in.rdbuf();
  const std::string xml = text.str();
  std::vector<std::string> files;
  const std::string attribute = "path=\"";
  for (std::size_t at = xml.find("<Module"); at != std::string::npos; at = xml.find("<Module", at + 1)) {
    const std::size_t end = xml.find('>', at);
    const std::size_t path = xml.find(attribute, at);
    // The attribute search does not stop at the tag's end, so a path beyond it belongs to a later
    // entry: with the tag closing at 40 and the path found at 55, this tag is skipped and the
    // later one is met in its own turn. An enclosing Modules tag, which the search also matches,
    // drops out the same way.
    if (path == std::string::npos || path > end) continue;
    const std::size_t start = path + attribute.size();
    const std::size_t close = xml.find('"', start);
    // With no quote left in the text, no later entry can be complete either.
    if (close == std::string::npos) break;
    files.push_back(xml.substr(start, close - start));
  }
  return files;
}

}  // namespace

std::string module_registry_path() {
  const char* root = std::getenv("OPEN_NI_INSTALL_PATH");
  return std::string(root != nullptr ? root : "") + "/var/lib/ni/modules.xml";
}

std::string creation_report(XnProductionNodeType type, XnStatus status, const XnEnumerationErrors* errors) {
  const std::string registry = module_registry_path();
  std::string report;
  std::string tried;
  for (XnEnumerationErrorsIterator it = xnEnumerationErrorsGetFirst(errors); xnEnumerationErrorsIteratorIsValid(it);
       it = xnEnumerationErrorsGetNext(it)) {
    const XnProductionNodeDescription* module = xnEnumerationErrorsGetCurrentDescription(it);
    // An empty string means that no module was listed yet; the separator here and the sentences
    // below depend on it.
    tried += std::string(tried.empty() ? "" : ", ") + module->strVendor + " " + module->strName + " (" +
             xnGetStatusString(xnEnumerationErrorsGetCurrentError(it)) + ")";
  }
  if (!tried.empty()) {
    report += std::string("OpenNI tried these modules for the ") + node_name(type) + ": " + tried + "\n";
  }
  // Modules that declined are listed above; when one offered a node, it was
  // chosen and failed.
  if (status != XN_STATUS_NO_NODE_PRESENT) {
    report += std::string("The module that OpenNI chose for the ") + node_name(type) + " could not create it.\n";
  } else if (tried.empty()) {
    report += std::string("No module registered in ") + registry + " could give a " + node_name(type) + ".\n";
  }
  for (const std::string& file : registered_module_files(registry)) {
    // The error_code form keeps a failed check from throwing out of the report.
    std::error_code error;
    if (std::filesystem::exists(file, error)) continue;
    report += "The registered module " + file + " does not exist: build or install it again, or delete its line from " +
              registry + ".\n";
  }
  if (type == XN_NODE_TYPE_DEPTH) {
    report += "Check that the depth camera is plugged in and powered, and that its driver is registered "
              "(niReg -l lists the registered modules).\n";
  } else {
    report += "Check that the people module is registered beside the camera's driver (niReg -l lists the "
              "registered modules; README: \"Using a real sensor\").\n";
  }
  return report;
}
