/*
 * Turns the scene file's 'people' list into persons and refuses combinations a body could not
 * perform. Within a person, the things carried claim their hands first; the arm poses of the
 * person and of the waypoints are then checked against those claims. Holding hands concerns two
 * people and may name one further down the list, so it is checked once the whole list is read.
 */
#include "people_reader.h"

#include <map>
#include <set>
#include <string>

namespace crowdscope::simcam {

namespace {

// The values index Hands::holds.
enum Hand { kLeftHand = 0, kRightHand = 1 };

// What each hand holds, to refuse two uses of one hand.
struct Hands {
  // The name of the thing held, for the error messages, or null for a free hand. The names are
  // string literals, so the pointers stay valid after readCarried returns.
  const char* holds[2] = {nullptr, nullptr};
};

const char* handName(int hand) { return hand == kLeftHand ? "left" : "right"; }

// The hands an arm pose needs.
std::vector<int> handsFor(ArmPose pose) {
  switch (pose) {
    case ArmPose::swing:
      return {};
    case ArmPose::wave:
    case ArmPose::point:
      // The left hand stays free for a bag: one can wave with a bag but not with a suitcase.
      return {kRightHand};
    case ArmPose::raise:
    case ArmPose::out:
      return {kLeftHand, kRightHand};
  }
  return {};
}

// In the order of ArmPose: readArms casts an index here to the enum, and back again to name the
// pose in an error.
constexpr std::initializer_list<const char*> kArmPoses = {"swing", "wave", "point", "raise", "out"};
// In the order of Posture, as the index is cast to it.
constexpr std::initializer_list<const char*> kPostures = {"stand", "sit", "crouch", "bend", "lean"};

class PeopleReader {
 public:
  explicit PeopleReader(const YamlReader& reader) : r_(reader) {}

  std::vector<Person> read(const YAML::Node& root) {
    std::vector<Person> people;
    std::vector<YAML::Node> nodes;
    std::set<int> ids;
    r_.forEach(root, "people", [&](const YAML::Node& n, const std::string& path) {
      // Without an 'id' a person gets their 1-based position in the list. The third one gets 3,
      // which is refused as a duplicate if an earlier person was given the id 3.
      Person person = readPerson(n, path, static_cast<int>(people.size()) + 1);
      if (!ids.insert(person.id).second) r_.fail(n, path + ".id", "the id " + std::to_string(person.id) + " is used twice");
      people.push_back(person);
      // Kept in step with people, so that the check after the loop can report an error at the
      // right node.
      nodes.push_back(n);
    });
    checkHandHolding(people, nodes);
    return people;
  }

 private:
  Person readPerson(const YAML::Node& node, const std::string& path, int defaultId) const {
    r_.expectMap(node, path);
    r_.onlyKeys(node, path, {"id", "height", "build", "speed", "enter", "leave", "repeat", "path", "arms", "carries",
                             "holds_hand", "clothes", "hair"});
    Person person;
    person.id = defaultId;
    // Ids start at 1, which leaves 0 to mean that no hand is held in holdsHandOf.
    if (const YAML::Node n = node["id"]) person.id = static_cast<int>(r_.whole(n, join(path, "id"), 1, 65535));
    if (const YAML::Node n = node["height"]) person.height = static_cast<float>(r_.number(n, join(path, "height"), 0.5, 2.5));
    if (const YAML::Node n = node["build"]) person.build = static_cast<float>(r_.number(n, join(path, "build"), 0.5, 2));
    if (const YAML::Node n = node["speed"]) person.speed = static_cast<float>(r_.number(n, join(path, "speed"), 0.05, 10));
    if (const YAML::Node n = node["enter"]) person.enter = r_.number(n, join(path, "enter"), 0, 1e6);
    if (const YAML::Node n = node["leave"]) {
      person.leave = r_.number(n, join(path, "leave"), 0, 1e6);
      if (person.leave <= person.enter) r_.fail(n, join(path, "leave"), "must come after 'enter'");
    }
    if (const YAML::Node n = node["repeat"]) person.repeat = r_.flag(n, join(path, "repeat"));

    Hands hands;  // those that hold what the person carries
    // Must come before the arms and the waypoints, whose poses are checked against the hands
    // filled in here. The order of the keys in the file does not matter.
    if (const YAML::Node n = node["carries"]) person.carries = readCarried(n, join(path, "carries"), hands);
    if (const YAML::Node n = node["arms"]) person.arms = readArms(n, join(path, "arms"), hands);
    if (const YAML::Node n = node["holds_hand"]) {
      // Only the number is checked here; whether such a person exists is known once the whole list
      // is read.
      person.holdsHandOf = static_cast<int>(r_.whole(n, join(path, "holds_hand"), 1, 65535));
      if (person.holdsHandOf == person.id) r_.fail(n, join(path, "holds_hand"), "a person cannot hold their own hand");
    }

    if (const YAML::Node n = node["clothes"]) {
      // Index 1 darkens both parts, 2 only the top and 3 only the trousers; 0 leaves both as they
      // are.
      const std::size_t dark = r_.choiceIndex(n, join(path, "clothes"), {"light", "dark", "dark_top", "dark_trousers"});
      if (dark == 1 || dark == 2) person.top = Material::dark;
      if (dark == 1 || dark == 3) person.trousers = Material::dark;
    }
    if (const YAML::Node n = node["hair"]) {
      if (r_.choice(n, join(path, "hair"), {"fair", "black"}) == "black") person.hair = Material::dark;
    }

    const YAML::Node list = r_.required(node, path, "path");
    const std::string listPath = join(path, "path");
    // An empty list is refused too, so there is at least one waypoint.
    if (!list.IsSequence() || list.size() == 0) r_.fail(list, listPath, "expected a list of waypoints, got " + YamlReader::describe(list));
    r_.expectAtMost(list, listPath, kMaxListEntries);
    for (std::size_t i = 0; i < list.size(); ++i) {
      // The person is only partly filled at this point, but readWaypoint needs just what they
      // carry, which is already read.
      person.path.push_back(readWaypoint(list[i], listPath + "[" + std::to_string(i) + "]", person, hands));
    }
    // Something must keep the person in the scene: a 'leave' time, repeating, a wait, or a way to
    // walk. Comparing with the first waypoint is enough, since points that all equal it cover no
    // distance. Two waypoints at [1, 2] without a wait are refused.
    bool takesTime = person.leave >= 0 || person.repeat;
    for (std::size_t i = 0; i < person.path.size(); ++i) {
      takesTime = takesTime || person.path[i].wait > 0 ||
                  (i > 0 && (person.path[i].at.x != person.path[0].at.x || person.path[i].at.z != person.path[0].at.z));
    }
    if (!takesTime) r_.fail(list, listPath, "the person would leave at once: give a 'wait', a 'leave' time or more waypoints");
    return person;
  }

  Waypoint readWaypoint(const YAML::Node& node, const std::string& path, const Person& person, const Hands& hands) const {
    Waypoint waypoint;
    // The short form gives just the point; the other fields keep their defaults.
    if (node.IsSequence()) {
      waypoint.at = r_.point(node, path);
      return waypoint;
    }
    if (!node.IsMap()) r_.fail(node, path, "expected a floor point [x, z] or {at: [x, z], wait: seconds}, got " + YamlReader::describe(node));
    r_.onlyKeys(node, path, {"at", "wait", "do", "seat", "face", "arms"});
    waypoint.at = r_.point(r_.required(node, path, "at"), join(path, "at"));
    if (const YAML::Node n = node["wait"]) waypoint.wait = r_.number(n, join(path, "wait"), 0, 1e6);
    if (const YAML::Node n = node["do"]) {
      waypoint.posture = static_cast<Posture>(r_.choiceIndex(n, join(path, "do"), kPostures));
      // An explicit 'stand' passes, as it asks for no other posture.
      if (person.carries.wheelchair && waypoint.posture != Posture::stand) {
        r_.fail(n, join(path, "do"), "a wheelchair user stays seated in the wheelchair");
      }
    }
    if (const YAML::Node n = node["seat"]) {
      // Relies on 'do' having been read above.
      if (waypoint.posture != Posture::sit) r_.fail(n, join(path, "seat"), "a seat's height is for 'do: sit'");
      waypoint.seat = static_cast<float>(r_.number(n, join(path, "seat"), 0.2, 1.2));
    }
    if (const YAML::Node n = node["face"]) waypoint.face = static_cast<float>(r_.number(n, join(path, "face"), -360, 360));
    if (const YAML::Node n = node["arms"]) waypoint.arms = readArms(n, join(path, "arms"), hands);
    return waypoint;
  }

  // One thing or a list of them, each needing the hands it is held with.
  Carried readCarried(const YAML::Node& node, const std::string& path, Hands& hands) const {
    Carried carried;
    struct Thing {
      const char* name;
      // A pointer to the member of Carried to set, so that one table serves the five things.
      bool Carried::*flag;
      std::vector<int> hands;
    };
    // The rows must keep the order of the names in take, whose index picks the row. The hands
    // decide what goes together: a bag and a suitcase do, a bag and a pushchair both need the left
    // hand, and a backpack goes with anything.
    const Thing things[] = {{"bag", &Carried::bag, {kLeftHand}},
                            {"backpack", &Carried::backpack, {}},
                            {"suitcase", &Carried::suitcase, {kRightHand}},
                            {"pushchair", &Carried::pushchair, {kLeftHand, kRightHand}},
                            {"wheelchair", &Carried::wheelchair, {kLeftHand, kRightHand}}};
    auto take = [&](const YAML::Node& n) {
      const Thing& thing = things[r_.choiceIndex(n, path, {"bag", "backpack", "suitcase", "pushchair", "wheelchair"})];
      // Checked before the hands: a second backpack needs no hand and would otherwise pass
      // unnoticed.
      if (carried.*thing.flag) r_.fail(n, path, std::string("'") + thing.name + "' is given twice");
      carried.*thing.flag = true;
      for (int hand : thing.hands) {
        if (hands.holds[hand]) {
          r_.fail(n, path, std::string("the ") + hands.holds[hand] + " and the " + thing.name + " both need the " +
                               handName(hand) + " hand");
        }
        hands.holds[hand] = thing.name;
      }
    };
    // An empty list is accepted and means that nothing is carried.
    if (node.IsSequence()) {
      for (std::size_t i = 0; i < node.size(); ++i) take(node[i]);
    } else {
      take(node);
    }
    return carried;
  }

  // A pose for the arms whose hands hold nothing.
  ArmPose readArms(const YAML::Node& node, const std::string& path, const Hands& carrying) const {
    const auto pose = static_cast<ArmPose>(r_.choiceIndex(node, path, kArmPoses));
    // 'swing' needs no hands, so it passes whatever is carried; 'raise' fails as soon as one hand
    // holds something.
    for (int hand : handsFor(pose)) {
      if (carrying.holds[hand]) {
        r_.fail(node, path, std::string(*(kArmPoses.begin() + static_cast<int>(pose))) + " needs the " +
                                handName(hand) + " hand, which holds the " + carrying.holds[hand]);
      }
    }
    return pose;
  }

  // Hand in hand with someone of the scene, in pairs, both hands otherwise free.
  void checkHandHolding(const std::vector<Person>& people, const std::vector<YAML::Node>& nodes) const {
    // Depends on the ids being unique, which read has made sure of; with duplicates the later
    // person would replace the earlier.
    std::map<int, std::size_t> byId;
    for (std::size_t i = 0; i < people.size(); ++i) byId[people[i].id] = i;
    // Maps an id to the id of the partner, entered in both directions, so it is enough if one of
    // the two names the other.
    std::map<int, int> partnerOf;
    for (std::size_t i = 0; i < people.size(); ++i) {
      const int other = people[i].holdsHandOf;
      if (other == 0) continue;
      const YAML::Node n = nodes[i]["holds_hand"];
      const std::string path = "people[" + std::to_string(i) + "].holds_hand";
      const auto found = byId.find(other);
      // The code after this uses the found entry, so it counts on fail not returning.
      if (found == byId.end()) r_.fail(n, path, "no person of the scene has the id " + std::to_string(other));
      // The partner is checked as well, since they may have no 'holds_hand' of their own.
      for (const Person* person : {&people[i], &people[found->second]}) {
        if (!handsFree(*person)) {
          r_.fail(n, path, "person " + std::to_string(person->id) +
                               " cannot hold hands: holding hands needs both hands free and arms that swing");
        }
      }
      // If 1 names 2 and 2 names 1, the second entry agrees with the first and passes. If 3 then
      // names 2, the reverse pair finds 2 already with 1 and fails.
      for (const auto& [a, b] : {std::pair{people[i].id, other}, std::pair{other, people[i].id}}) {
        const auto known = partnerOf.find(a);
        if (known != partnerOf.end() && known->second != b) {
          r_.fail(n, path, "person " + std::to_string(a) + " already holds the hand of person " +
                               std::to_string(known->second));
        }
        partnerOf[a] = b;
      }
    }
  }

  static bool handsFree(const Person& person) {
    const Carried& c = person.carries;
    // A backpack is left out because it occupies no hand.
    bool free = !c.bag && !c.suitcase && !c.pushchair && !c.wheelchair && person.arms == ArmPose::swing;
    // One waypoint with another arm pose is enough to refuse, as hands are held along the whole
    // path.
    for (const Waypoint& waypoint : person.path) free = free && (!waypoint.arms || *waypoint.arms == ArmPose::swing);
    return free;
  }

  static std::string join(const std::string& path, const std::string& key) { return YamlReader::join(path, key); }

  // Only referred to, so the YamlReader must outlive this object; readPeople uses it within a
  // single call.
  const YamlReader& r_;
};

}  // namespace

std::vector<Person> readPeople(const YamlReader& reader, const YAML::Node& root) { return PeopleReader(reader).read(root); }

}  // namespace crowdscope::simcam
