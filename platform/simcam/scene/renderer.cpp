#include "simcam/renderer.h"

#include <algorithm>
#include <cmath>

#include "body.h"
#include "camera_rig.h"
#include "person_motion.h"
#include "sensor_model.h"
#include "shapes.h"
#include "simcam/pinhole.h"
#include "vector_loops.h"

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

// Where a person is drawn this frame.
struct PersonOnScreen {
  std::uint16_t id = 0;
  bool present = false;
  int top = 0, bottom = -1;     // rows the body's shapes may cover
  std::uint32_t silhouette = 0;  // pixels the body covers in front of the room
  bool touchesBorder = false;    // a silhouette pixel lies on the image's border
};

// The buffers a shape is drawn into, rows from the top.
struct Canvas {
  float* depth;                // nearest surface so far
  std::uint16_t* occupant;     // the person it belongs to, or 0
  const float* room;           // the static room alone
  std::uint16_t* coveredBy;    // the last person whose silhouette covers the pixel
  ColumnSpan* personColumns;   // kHeight: the columns the drawn person's shapes may cover
};

// One shape of a person over the pixels it may cover: a nearer hit takes the
// pixel, and every hit in front of the room joins the person's silhouette (once,
// however many of their shapes cover it).
template <class Hit>
struct DrawShape {
  CROWDSCOPE_LOOP_BODY static void run(const Hit& hit, const CameraRig& rig, ScreenRect rect, const Canvas& canvas,
                                       PersonOnScreen& person) {
    const std::uint16_t who = person.id;
    const Vec3 step = rig.columnStep();
    for (int row = rect.top; row <= rect.bottom; ++row) {
      const Vec3 start = rig.rowStart(row);
      const int first = row * kWidth;
      float* z = canvas.depth + first;
      std::uint16_t* owner = canvas.occupant + first;
      const float* room = canvas.room + first;
      std::uint16_t* mine = canvas.coveredBy + first;
      const ColumnSpan span = hit.columns(start, step, rect.left, rect.right);
      std::uint32_t covered = 0;
      for (int column = span.first; column <= span.last; ++column) {
        const float t = hit(start + static_cast<float>(column) * step);
        const bool nearer = t < z[column];
        z[column] = pick(nearer, t, z[column]);
        owner[column] = static_cast<std::uint16_t>(owner[column] + nearer * (who - owner[column]));
        const bool own = t < room[column];
        covered += own & (mine[column] != who);
        mine[column] = static_cast<std::uint16_t>(mine[column] + own * (who - mine[column]));
      }
      if (span.first > span.last) continue;
      person.silhouette += covered;
      ColumnSpan& columns = canvas.personColumns[row];
      columns.first = std::min(columns.first, span.first);
      columns.last = std::max(columns.last, span.last);
      const bool edgeRow = row == 0 || row == kHeight - 1;
      person.touchesBorder = person.touchesBorder || (span.first == 0 && mine[0] == who) ||
                             (span.last == kWidth - 1 && mine[kWidth - 1] == who) ||
                             (edgeRow && std::find(mine + span.first, mine + span.last + 1, who) != mine + span.last + 1);
    }
  }
};

// A person's visible pixels, over the columns their shapes may cover. Per row the
// sums fit 32 bits (at most 640 columns of 10000 mm), which keeps the loop narrow.
struct SumPerson {
  CROWDSCOPE_LOOP_BODY static Accumulator run(const std::uint16_t* personIds, const std::uint16_t* depth,
                                              const ColumnSpan* columns, int top, int bottom, std::uint16_t who) {
    Accumulator sum;
    for (int row = top; row <= bottom; ++row) {
      const int first = row * kWidth;
      std::uint32_t pixels = 0, columnSum = 0, depthSum = 0, columnDepth = 0;
      for (int column = columns[row].first; column <= columns[row].last; ++column) {
        const std::uint32_t in = personIds[first + column] == who;
        const std::uint32_t reading = in * depth[first + column];
        pixels += in;
        columnSum += in * static_cast<std::uint32_t>(column);
        depthSum += reading;
        columnDepth += reading * static_cast<std::uint32_t>(column);
      }
      sum.pixels += pixels;
      sum.column += columnSum;
      sum.row += static_cast<std::uint64_t>(pixels) * static_cast<std::uint64_t>(row);
      sum.depth += depthSum;
      sum.columnDepth += columnDepth;
      sum.rowDepth += static_cast<std::uint64_t>(depthSum) * static_cast<std::uint64_t>(row);
    }
    return sum;
  }
};

// The person map (who each reading shows) and the readings of the floor.
struct MapPeople {
  CROWDSCOPE_LOOP_BODY static std::uint32_t run(const std::uint16_t* depth, const std::uint16_t* occupant,
                                                const std::uint8_t* roomIsFloor, std::uint16_t* personIds) {
    std::uint32_t floorPixels = 0;
    for (int p = 0; p < kPixels; ++p) {
      const int reading = depth[p] != 0;
      personIds[p] = static_cast<std::uint16_t>(reading * occupant[p]);
      floorPixels += static_cast<std::uint32_t>(reading & (occupant[p] == 0) & roomIsFloor[p]);
    }
    return floorPixels;
  }
};

}  // namespace

struct Renderer::Impl {
  Scene scene;
  CameraRig rig;
  InstructionSet instructions;
  std::vector<float> roomDepth;  // metres, the static room alone
  std::vector<std::uint8_t> roomIsFloor;
  std::vector<float> depth;             // metres, this frame
  std::vector<std::uint16_t> occupant;  // id of the person a pixel shows, or 0
  std::vector<std::uint16_t> coveredBy;
  std::vector<PersonOnScreen> onScreen;       // per person of the scene
  std::vector<ColumnSpan> personColumns;      // kHeight per person of the scene
  bool canvasCleared = false;
  bool floorIsHidden = false;
  DepthSensor sensor;

  Impl(const Scene& s, InstructionSet requested)
      : scene(s),
        rig(s.camera),
        instructions(usableInstructionSet(requested)),
        roomDepth(kPixels),
        roomIsFloor(kPixels),
        depth(kPixels),
        occupant(kPixels),
        coveredBy(kPixels),
        onScreen(s.people.size()),
        personColumns(s.people.size() * kHeight),
        sensor(s.sensor, instructions) {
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

  // The room alone again: where people were drawn last frame, or everywhere when
  // the floor appears or disappears.
  void clearCanvas(bool hideFloor) {
    if (!canvasCleared || hideFloor != floorIsHidden) {
      for (int p = 0; p < kPixels; ++p) depth[p] = hideFloor && roomIsFloor[p] ? kMiss : roomDepth[p];
      std::fill(occupant.begin(), occupant.end(), 0);
      std::fill(coveredBy.begin(), coveredBy.end(), 0);
      canvasCleared = true;
      floorIsHidden = hideFloor;
      return;
    }
    for (std::size_t i = 0; i < onScreen.size(); ++i) {
      const ColumnSpan* columns = &personColumns[i * kHeight];
      for (int row = onScreen[i].top; onScreen[i].present && row <= onScreen[i].bottom; ++row) {
        for (int p = row * kWidth + columns[row].first; p <= row * kWidth + columns[row].last; ++p) {
          depth[p] = hideFloor && roomIsFloor[p] ? kMiss : roomDepth[p];
          occupant[p] = 0;
          coveredBy[p] = 0;
        }
      }
    }
  }

  template <class Shape, class Hit>
  void draw(const Shape& shape, const Canvas& canvas, PersonOnScreen& person) {
    const Hit hit(shape, rig.position());
    runLoop<DrawShape<Hit>>(instructions, hit, rig, screenRectOf(rig, boundsOf(shape)), canvas, person);
  }

  void drawPeople(double t) {
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      PersonOnScreen& person = onScreen[i];
      person = PersonOnScreen{static_cast<std::uint16_t>(scene.people[i].id)};
      const Placement placement = placePerson(scene.people[i], t);
      if (!placement.present) continue;
      const Body body = bodyOf(scene.people[i], placement);
      const UprightCylinder* cylinders[] = {&body.neck, &body.torso, &body.leftLeg, &body.rightLeg};

      // The rows all shapes may cover start with no columns.
      ScreenRect rows = screenRectOf(rig, boundsOf(body.head));
      for (const UprightCylinder* part : cylinders) {
        const ScreenRect rect = screenRectOf(rig, boundsOf(*part));
        rows.top = std::min(rows.top, rect.top);
        rows.bottom = std::max(rows.bottom, rect.bottom);
      }
      ColumnSpan* columns = &personColumns[i * kHeight];
      if (rows.top > rows.bottom) continue;  // wholly outside the image
      std::fill(columns + rows.top, columns + rows.bottom + 1, ColumnSpan{kWidth, -1});
      person.present = true;
      person.top = rows.top;
      person.bottom = rows.bottom;

      const Canvas canvas{depth.data(), occupant.data(), roomDepth.data(), coveredBy.data(), columns};
      draw<Sphere, SphereHit>(body.head, canvas, person);
      for (const UprightCylinder* part : cylinders) draw<UprightCylinder, UprightCylinderHit>(*part, canvas, person);
    }
  }

  void collectTruth(double t, Frame& frame) {
    frame.floorPixels =
        runLoop<MapPeople>(instructions, frame.depth.data(), occupant.data(), roomIsFloor.data(), frame.personIds.data());

    frame.people.clear();
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      const PersonOnScreen& person = onScreen[i];
      if (!person.present) continue;
      const Accumulator sum = runLoop<SumPerson>(instructions, frame.personIds.data(), frame.depth.data(),
                                                 &personColumns[i * kHeight], person.top, person.bottom, person.id);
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
      truth.silhouettePixels = person.silhouette;
      truth.wholeInView = !person.touchesBorder;
      frame.people.push_back(truth);
    }
  }
};

Renderer::Renderer(const Scene& scene, InstructionSet instructions)
    : impl_(std::make_unique<Impl>(scene, instructions)) {}
Renderer::~Renderer() = default;

void Renderer::render(std::uint32_t frameId, std::uint64_t timestamp, Frame& frame) {
  Impl& r = *impl_;
  const double t = r.sceneTime(timestamp);
  r.clearCanvas(r.floorHidden(t));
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

InstructionSet Renderer::instructionSet() const { return impl_->instructions; }

}  // namespace crowdscope::simcam
