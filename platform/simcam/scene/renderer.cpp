#include "simcam/renderer.h"

#include <algorithm>
#include <cmath>

#include "body.h"
#include "camera_rig.h"
#include "person_motion.h"
#include "sensor_model.h"
#include "shapes.h"
#include "simcam/pinhole.h"

namespace crowdscope::simcam {

namespace {

struct ScreenRect {
  int left = 0, top = 0, right = -1, bottom = -1;  // inclusive
};

// The pixels that a shape inside `bounds` may cover.
ScreenRect screenRectOf(const CameraRig& rig, const Bounds& bounds) {
  ScreenRect rect{kWidth, kHeight, -1, -1};
  for (int corner = 0; corner < 8; ++corner) {
    const Vec3 world{corner & 1 ? bounds.high.x : bounds.low.x, corner & 2 ? bounds.high.y : bounds.low.y,
                     corner & 4 ? bounds.high.z : bounds.low.z};
    const Vec3 c = rig.toCamera(world);
    if (c.z < 0.01f) return {0, 0, kWidth - 1, kHeight - 1};  // reaches behind the camera
    const Vec3 p = realWorldToProjective(c);
    rect.left = std::min(rect.left, static_cast<int>(std::floor(p.x)));
    rect.right = std::max(rect.right, static_cast<int>(std::ceil(p.x)));
    rect.top = std::min(rect.top, static_cast<int>(std::floor(p.y)));
    rect.bottom = std::max(rect.bottom, static_cast<int>(std::ceil(p.y)));
  }
  rect.left = std::max(rect.left, 0);
  rect.top = std::max(rect.top, 0);
  rect.right = std::min(rect.right, kWidth - 1);
  rect.bottom = std::min(rect.bottom, kHeight - 1);
  return rect;
}

// Integer sums: exact, and the real-world centroid follows from them because
// x = (column - cx) z / f and y = (cy - row) z / f are linear in z.
struct Accumulator {
  std::uint64_t pixels = 0, column = 0, row = 0, depth = 0, columnDepth = 0, rowDepth = 0;
};

}  // namespace

struct Renderer::Impl {
  Scene scene;
  CameraRig rig;
  std::vector<float> roomDepth;  // metres, the static room alone
  std::vector<std::uint8_t> roomIsFloor;
  std::vector<float> depth;             // metres, this frame
  std::vector<std::uint16_t> occupant;  // id of the person a pixel shows, or 0
  std::vector<Accumulator> accumulators;
  std::vector<std::uint16_t> indexOfId;  // scene index of each person id
  DepthSensor sensor;

  explicit Impl(const Scene& s)
      : scene(s), rig(s.camera), roomDepth(kPixels), roomIsFloor(kPixels), depth(kPixels), occupant(kPixels),
        accumulators(s.people.size()), indexOfId(65536), sensor(s.sensor) {
    for (std::size_t i = 0; i < s.people.size(); ++i) indexOfId[s.people[i].id] = static_cast<std::uint16_t>(i);
    renderRoom();
  }

  void renderRoom() {
    const Vec3 origin = rig.position();
    for (int row = 0; row < kHeight; ++row) {
      for (int column = 0; column < kWidth; ++column) {
        const Vec3 ray = rig.ray(column, row);
        const float floorHit = scene.floor ? hitFloor(origin, ray) : kMiss;
        float nearest = floorHit;
        for (const Wall& wall : scene.walls) nearest = std::min(nearest, hitWall(wall, origin, ray));
        for (const Box& box : scene.boxes) nearest = std::min(nearest, hitBox(box, origin, ray));
        for (const Pillar& pillar : scene.pillars) {
          const UprightCylinder shape{pillar.center, {0, 1}, pillar.radius, pillar.radius, 0, pillar.height};
          nearest = std::min(nearest, UprightCylinderHit(shape, origin)(ray));
        }
        const int p = row * kWidth + column;
        roomDepth[p] = nearest;
        roomIsFloor[p] = nearest != kMiss && nearest == floorHit;
      }
    }
  }

  double sceneTime(std::uint64_t timestamp) const {
    const double t = static_cast<double>(timestamp) / 1e6;
    return scene.loopSeconds > 0 ? std::fmod(t, scene.loopSeconds) : t;
  }

  bool floorHidden(double t) const {
    return std::any_of(scene.faults.floorHidden.begin(), scene.faults.floorHidden.end(),
                       [t](const TimeSpan& span) { return t >= span.from && t < span.to; });
  }

  template <class Shape, class Hit>
  void draw(const Shape& shape, std::uint16_t who) {
    const ScreenRect rect = screenRectOf(rig, boundsOf(shape));
    const Hit hit(shape, rig.position());
    const Vec3 step = rig.columnStep();
    for (int row = rect.top; row <= rect.bottom; ++row) {
      const Vec3 start = rig.rowStart(row);
      float* z = &depth[row * kWidth];
      std::uint16_t* owner = &occupant[row * kWidth];
      const ColumnSpan span = hit.columns(start, step, rect.left, rect.right);
      for (int column = span.first; column <= span.last; ++column) {
        const float t = hit(start + static_cast<float>(column) * step);
        const bool nearer = t < z[column];
        z[column] = pick(nearer, t, z[column]);
        owner[column] = static_cast<std::uint16_t>(owner[column] + nearer * (who - owner[column]));
      }
    }
  }

  void drawPeople(double t) {
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      const Placement placement = placePerson(scene.people[i], t);
      if (!placement.present) continue;
      const Body body = bodyOf(scene.people[i], placement);
      const auto who = static_cast<std::uint16_t>(scene.people[i].id);
      draw<Sphere, SphereHit>(body.head, who);
      for (const UprightCylinder* part : {&body.neck, &body.torso, &body.leftLeg, &body.rightLeg}) {
        draw<UprightCylinder, UprightCylinderHit>(*part, who);
      }
    }
  }

  void collectTruth(double t, Frame& frame) {
    // Free of branches so that it vectorises.
    std::uint32_t floorPixels = 0;
    for (int p = 0; p < kPixels; ++p) {
      const int reading = frame.depth[p] != 0;
      frame.personIds[p] = static_cast<std::uint16_t>(reading * occupant[p]);
      floorPixels += static_cast<std::uint32_t>(reading & (occupant[p] == 0) & roomIsFloor[p]);
    }
    frame.floorPixels = floorPixels;

    std::fill(accumulators.begin(), accumulators.end(), Accumulator{});
    for (int row = 0; row < kHeight; ++row) {
      for (int column = 0; column < kWidth; ++column) {
        const int p = row * kWidth + column;
        const std::uint16_t id = frame.personIds[p];
        if (id == 0) continue;
        const std::uint64_t reading = frame.depth[p];
        Accumulator& sum = accumulators[indexOfId[id]];
        ++sum.pixels;
        sum.column += column;
        sum.row += row;
        sum.depth += reading;
        sum.columnDepth += column * reading;
        sum.rowDepth += row * reading;
      }
    }

    frame.people.clear();
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      const Accumulator& sum = accumulators[i];
      if (sum.pixels == 0) continue;
      const Placement placement = placePerson(scene.people[i], t);
      const double n = static_cast<double>(sum.pixels);
      const double f = focalLength();
      const auto depthSum = static_cast<double>(sum.depth);
      PersonTruth truth;
      truth.id = scene.people[i].id;
      truth.floorPosition = 1000.0f * rig.toCamera({placement.position.x, 0, placement.position.z});
      truth.centroidProjective = {static_cast<float>(sum.column / n), static_cast<float>(sum.row / n),
                                  static_cast<float>(depthSum / n)};
      truth.centroidRealWorld = {static_cast<float>((sum.columnDepth - kPrincipalColumn * depthSum) / f / n),
                                 static_cast<float>((kPrincipalRow * depthSum - sum.rowDepth) / f / n),
                                 static_cast<float>(depthSum / n)};
      truth.pixels = static_cast<std::uint32_t>(sum.pixels);
      frame.people.push_back(truth);
    }
  }
};

Renderer::Renderer(const Scene& scene) : impl_(std::make_unique<Impl>(scene)) {}
Renderer::~Renderer() = default;

void Renderer::render(std::uint32_t frameId, std::uint64_t timestamp, Frame& frame) {
  Impl& r = *impl_;
  const double t = r.sceneTime(timestamp);
  r.depth = r.roomDepth;
  if (r.floorHidden(t)) {
    for (int p = 0; p < kPixels; ++p) {
      if (r.roomIsFloor[p]) r.depth[p] = kMiss;
    }
  }
  std::fill(r.occupant.begin(), r.occupant.end(), 0);
  r.drawPeople(t);

  frame.id = frameId;
  frame.timestamp = timestamp;
  frame.depth.resize(kPixels);
  frame.personIds.resize(kPixels);
  r.sensor.read(frameId, r.depth.data(), frame.depth.data());
  r.collectTruth(t, frame);
}

Plane Renderer::floorPlane() const {
  const CameraRig& rig = impl_->rig;
  const Vec3 up = rig.toCamera(rig.position() + Vec3{0, 1, 0});
  return {up, 1000.0f * rig.toCamera({0, 0, 0})};
}

}  // namespace crowdscope::simcam
