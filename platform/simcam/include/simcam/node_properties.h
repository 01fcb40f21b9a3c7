// The string properties of the simulated camera's depth node (xnGetStringProperty):
// the paths of the ground-truth files it writes, empty when it writes none. A
// recording tool keeps the truth of the frames it records beside the recording.
#pragma once

namespace crowdscope::simcam {

constexpr char kTruthPathProperty[] = "crowdscope.TruthPath";
constexpr char kPersonMapPathProperty[] = "crowdscope.PersonMapPath";
constexpr char kObjectMapPathProperty[] = "crowdscope.ObjectMapPath";

}  // namespace crowdscope::simcam
