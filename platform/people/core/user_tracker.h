// Keeps people's numbers from frame to frame.
//
// Each frame the tracker decides which users every foreground component holds.
// Heads come first: each user takes the head nearest to where their head is
// expected (and of a like height), nearest pairs first, and with it the
// component the head is on; a component that shows several heads is shared
// by their users (its pixels are then split between them by position). Users
// whose head does not show take the bodies (components the size of a person)
// nearest to where they are expected; pieces near a user are that user's arm
// or parts cut apart by someone in front; a body that two users walked into
// together is shared by both. A head that no user takes is someone new, who
// takes the lowest free number (or waits for one while all sixteen are taken),
// or a hidden user come back. A user who shows no pixels keeps their number for
// a while, so that a brief occlusion does not renumber them.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "head_finder.h"
#include "segmenter.h"
#include "vec3.h"

namespace crowdscope::people {

constexpr int kMaxUsers = 16;

// Bit k stands for the user with number k + 1.
using UserMask = uint16_t;

struct TrackerSettings {
  double minPersonArea = 0.06;     // square metres facing the camera, for a new user seen level
  float depthShare = 0.15f;        // of a person's height, how deep their body is
  float minPersonTop = 700.0f;     // millimetres above the floor, for a new user
  float minCutPersonTop = 250.0f;  // the same for one cut by the edge of the picture
  double minPieceArea = 0.002;     // smaller components are noise
  float gate = 600.0f;             // millimetres from a user's predicted position
  float gateGrowthPerFrame = 40.0f;
  float maxGate = 1200.0f;
  float headGate = 300.0f;         // the same for a head, whose place is measured more closely
  float pieceReach = 450.0f;       // how far from a user its pieces may lie
  // How far from a user's head a top may be their own: a broad person's or a
  // crouching person's shoulder, the back of someone bending, a hand held
  // beside the head, legs seen apart below a dark top (an adult torso's reach).
  float ownHeadReach = 350.0f;
  float hipShare = 0.55f;          // of a user's height: a lower top within reach may be their leg
  float bodyReachShare = 0.2f;     // of a user's height: how far their body reaches along the floor
  float reacquireReach = 2000.0f;  // how far from where a hidden user was they may reappear
  float heightWeight = 1.0f;       // millimetres of distance a millimetre of height difference costs
  double minSharedHeadArea = 0.02; // square metres below a head, for someone new beside a user
  float minShoulderRatio = 1.2f;   // of a new person's shoulders to their head's crown
  float minShare = 0.2f;           // of a shared component, or the share goes to the others
  float minBodyShare = 0.4f;       // of a user's usual area, for a body to be theirs alone
  float insideShare = 0.8f;        // of a body's half width: a user predicted within shares it
  int framesToForget = 30;         // unseen frames before a number is given up
  // A body without a head is someone new only where a head may not show:
  // cut by an edge of the picture, or farther than a head's shape is told.
  HeadShapeRange shapeRange;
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
  bool headSeen = false;  // in the last frame that showed the user
  Vec3 head;              // where their head was then
  float height = 0;       // of their head above the floor, smoothed over frames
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

  // Decides the owners of every component (see owners()); floor and heads
  // may be null (no floor known).
  void associate(const std::vector<Component>& components, const Plane* floor, const HeadFinder* heads);
  // People known to be there in the next associate() (found standing there at
  // start-up), by their heads: a head there starts a user however little of
  // the body below it shows, as someone in front may hide most of it. The
  // heads must last until then.
  void expectPeople(const std::vector<Head>& heads) { expected_ = &heads; }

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

  // The head (index into the frame's heads) each user took in this frame, -1 for none.
  int32_t headOf(int slot) const { return headOf_[slot]; }

  const UserIdList& newUsers() const { return newUsers_; }
  const UserIdList& lostUsers() const { return lostUsers_; }
  const UserIdList& exitedUsers() const { return exitedUsers_; }
  const UserIdList& reenteredUsers() const { return reenteredUsers_; }

 private:
  float gateOf(int slot) const;
  void matchHeads(const HeadFinder& heads, const Plane* floor);
  bool isBesideTakenHead(Vec3 point, const Plane* floor) const;
  bool isLegOf(const Head& head, int slot) const;
  void takeHead(int slot, int index, const Head& head);
  void adoptHeads(const HeadFinder& heads);
  void placeHeads(const std::vector<Component>& components, const HeadFinder& heads, const Plane* floor);
  void shareHeads(const HeadFinder& heads, const Plane* floor);
  bool isPartOf(const Head& head, int slot, const HeadFinder& heads, const Plane* floor) const;
  bool hasShoulders(const Head& head, const HeadFinder& heads) const;
  void matchBodies(const std::vector<Component>& components, UserMask candidates,
                   const Plane* floor);
  void attachPieces(const std::vector<Component>& components, const Plane* floor);
  void shareWideBodies(const std::vector<Component>& components, const Plane* floor, const HeadFinder* heads);
  int nearestUser(Vec3 point, UserMask among, float reach, const Plane* floor) const;
  void placeRemaining(const std::vector<Component>& components, const Plane* floor,
                      const HeadFinder* heads);
  float viewShare(Vec3 point, const Plane& floor) const;
  UserMask hidden() const;
  int startUser(Vec3 position);
  bool isExpected(Vec3 point, const Plane* floor) const;

  TrackerSettings settings_;
  std::array<TrackedUser, kMaxUsers> users_;
  std::array<Vec3, kMaxUsers> predicted_;
  // The head each user took this frame (-1: none), where it is and how high.
  std::array<int32_t, kMaxUsers> headOf_;
  std::array<Vec3, kMaxUsers> headPoint_;
  std::array<float, kMaxUsers> headHeight_;
  std::vector<uint8_t> headTaken_;  // per head of the frame
  std::vector<int32_t> headOrder_;
  const std::vector<Head>* expected_ = nullptr;  // see expectPeople()
  UserMask matched_ = 0;  // users given a component in this frame
  UserMask started_ = 0;  // users new in this frame
  std::vector<UserMask> owners_;
  std::vector<int32_t> bodies_;  // components big enough to be a person, or most of one
  UserIdList newUsers_, lostUsers_, exitedUsers_, reenteredUsers_;
};

}  // namespace crowdscope::people
