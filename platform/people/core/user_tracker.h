// Keeps people's numbers from frame to frame.
//
// Each frame the tracker decides which users every foreground component holds:
// components the size of a person (bodies) are matched to the users' predicted
// positions on the floor, nearest first; a body that two users walked into
// together is shared by both (its pixels are then split between them by
// position); pieces near a user are that user's arm or parts cut apart by
// someone in front; a body near no user is a hidden user come back or a new
// user, who takes the lowest free number (or waits for one while all sixteen
// are taken). A user who shows no pixels keeps
// their number for a while, so that a brief occlusion does not renumber them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "segmenter.h"
#include "vec3.h"

namespace crowdscope::people {

constexpr int kMaxUsers = 16;

// Bit k stands for the user with number k + 1.
using UserMask = uint16_t;

struct TrackerSettings {
  double minPersonArea = 0.06;     // square metres facing the camera, for a new user
  float minPersonTop = 700.0f;     // millimetres above the floor, for a new user
  float minCutPersonTop = 250.0f;  // the same for one cut by the edge of the picture
  double minPieceArea = 0.002;     // smaller components are noise
  float gate = 600.0f;             // millimetres from a user's predicted position
  float gateGrowthPerFrame = 40.0f;
  float maxGate = 1200.0f;
  float pieceReach = 450.0f;       // how far from a user its pieces may lie
  float reacquireReach = 2000.0f;  // how far from where a hidden user was they may reappear
  float minShare = 0.2f;           // of a shared component, or the share goes to the others
  float minBodyShare = 0.4f;       // of a user's usual area, for a body to be theirs alone
  float insideShare = 0.8f;        // of a body's half width: a user predicted within shares it
  int framesToForget = 30;         // unseen frames before a number is given up
};

// Ids (1 to 16) of the users an event happened to in one frame.
struct UserIdList {
  std::array<uint16_t, kMaxUsers> ids{};
  int count = 0;

  void clear() { count = 0; }
  void add(uint16_t id) { ids[count++] = id; }
};

struct TrackedUser {
  bool active = false;
  bool visible = false;
  int framesUnseen = 0;
  Vec3 position;      // centroid of the user's pixels, or where they are thought to be
  Vec3 velocity;      // millimetres per frame
  Vec3 centerOfMass;  // of the pixels of the last frame that showed the user
  uint32_t pixels = 0;
  double area = 0;    // square metres the user usually shows, smoothed over frames
};

// What the pixels of one frame gave each user.
struct UserPixelSums {
  std::array<uint32_t, kMaxUsers> pixels{};
  std::array<double, kMaxUsers> sumX{}, sumY{}, sumZ{};
  std::array<double, kMaxUsers> area{};  // square metres

  void clear() { *this = UserPixelSums{}; }
  void add(int slot, uint32_t count, double x, double y, double z, double squareMetres) {
    pixels[slot] += count;
    sumX[slot] += x;
    sumY[slot] += y;
    sumZ[slot] += z;
    area[slot] += squareMetres;
  }
};

class UserTracker {
 public:
  explicit UserTracker(size_t maxComponents, TrackerSettings settings = {});

  // Whether a component is big enough, and where a floor is known tall
  // enough, to be a new user.
  bool isPerson(const Component& component, const Plane* floor) const;

  // Decides the owners of every component (see owners()); floor may be null.
  void associate(const std::vector<Component>& components, const Plane* floor);

  // A body that owner holds also holds someone standing at otherPlace: the
  // nearest other user expected within their gate there (seen or hidden), or
  // else a new user, shares it, and its pixels go to whichever of the two
  // places is nearer (the owner's is ownerPlace). With all sixteen numbers
  // taken the owner keeps it alone.
  void shareBody(int32_t component, int owner, Vec3 ownerPlace, Vec3 otherPlace, const Plane* floor);

  // Takes the pixels the users finally received and updates their state.
  void finish(const UserPixelSums& sums);

  // Per component, the users that hold it.
  const std::vector<UserMask>& owners() const { return owners_; }
  std::vector<UserMask>& owners() { return owners_; }

  const std::array<TrackedUser, kMaxUsers>& users() const { return users_; }
  // Where each active user is expected in this frame.
  Vec3 predicted(int slot) const { return predicted_[slot]; }

  // Distance along the floor (ignoring height) when a floor is known, otherwise
  // in the camera's horizontal plane.
  static float groundDistanceSquared(Vec3 a, Vec3 b, const Plane* floor);

  const UserIdList& newUsers() const { return newUsers_; }
  const UserIdList& lostUsers() const { return lostUsers_; }
  const UserIdList& exitedUsers() const { return exitedUsers_; }
  const UserIdList& reenteredUsers() const { return reenteredUsers_; }

 private:
  float gateOf(int slot) const;
  void matchBodies(const std::vector<Component>& components, UserMask candidates,
                   const Plane* floor);
  void attachPieces(const std::vector<Component>& components, const Plane* floor);
  void shareWideBodies(const std::vector<Component>& components, const Plane* floor);
  int nearestUser(Vec3 point, UserMask among, float reach, const Plane* floor) const;
  void placeRemaining(const std::vector<Component>& components, const Plane* floor);
  UserMask hidden() const;
  int startUser(Vec3 position);

  TrackerSettings settings_;
  std::array<TrackedUser, kMaxUsers> users_;
  std::array<Vec3, kMaxUsers> predicted_;
  UserMask matched_ = 0;  // users given a component in this frame
  UserMask started_ = 0;  // users new in this frame
  std::vector<UserMask> owners_;
  std::vector<int32_t> bodies_;  // components big enough to be a person, or most of one
  UserIdList newUsers_, lostUsers_, exitedUsers_, reenteredUsers_;
};

}  // namespace crowdscope::people
