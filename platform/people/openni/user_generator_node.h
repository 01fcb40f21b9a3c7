// The user generator: the people of the depth node's current frame, their
// numbers (1 to 16), centres of mass and pixels, and the events of their coming
// and going.
#pragma once

#include <vector>

#include "attached_generator.h"

namespace crowdscope::people {

class UserGeneratorNode : public AttachedGenerator, virtual public xn::ModuleUserGenerator {
 public:
  explicit UserGeneratorNode(std::shared_ptr<FrameAnalysis> analysis);

  XnUInt32 GetDataSize() override { return 0; }

  XnUInt16 GetNumberOfUsers() override;
  XnStatus GetUsers(XnUserID* users, XnUInt16& count) override;
  XnStatus GetCoM(XnUserID user, XnPoint3D& com) override;
  XnStatus GetUserPixels(XnUserID user, XnSceneMetaData* scene) override;

  XnStatus RegisterUserCallbacks(XnModuleUserHandler newUser, XnModuleUserHandler lostUser,
                                 void* cookie, XnCallbackHandle& callback) override;
  void UnregisterUserCallbacks(XnCallbackHandle callback) override;
  XnStatus RegisterToUserExit(XnModuleUserHandler handler, void* cookie,
                              XnCallbackHandle& callback) override;
  void UnregisterFromUserExit(XnCallbackHandle callback) override;
  XnStatus RegisterToUserReEnter(XnModuleUserHandler handler, void* cookie,
                                 XnCallbackHandle& callback) override;
  void UnregisterFromUserReEnter(XnCallbackHandle callback) override;

 private:
  using UserEvent = XnEvent1Arg<XnUserID>;

  void tookFrame() override;
  static void raise(UserEvent& event, const UserIdList& ids);
  const TrackedUser* findUser(XnUserID user) const;

  UserEvent newUser_;
  UserEvent lostUser_;
  UserEvent userExit_;
  UserEvent userReEnter_;
  // One user's pixels, for the callers that ask for a single user.
  std::vector<XnLabel> singleUserLabels_;
};

}  // namespace crowdscope::people
