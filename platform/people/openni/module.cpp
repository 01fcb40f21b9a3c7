// The module's entry points: OpenNI looks these up when it loads the library.
#include <XnModuleCppRegistratration.h>

#include "node_exporter.h"
#include "scene_analyzer_node.h"
#include "user_generator_node.h"

namespace crowdscope::people {

constexpr char kSceneAnalyzerName[] = "PeopleSceneAnalyzer";
constexpr char kUserGeneratorName[] = "PeopleUserGenerator";

using SceneAnalyzerExporter =
    NodeExporter<SceneAnalyzerNode, XN_NODE_TYPE_SCENE, kSceneAnalyzerName>;
using UserGeneratorExporter =
    NodeExporter<UserGeneratorNode, XN_NODE_TYPE_USER, kUserGeneratorName>;

}  // namespace crowdscope::people

using crowdscope::people::SceneAnalyzerExporter;
using crowdscope::people::UserGeneratorExporter;

XN_EXPORT_MODULE(xn::Module)
XN_EXPORT_SCENE(SceneAnalyzerExporter)
XN_EXPORT_USER(UserGeneratorExporter)
