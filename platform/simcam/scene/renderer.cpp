#include "simcam/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "body.h"
#include "camera_rig.h"
#include "person_motion.h"
#include "sensor_model.h"
#include "shapes.h"
#include "simcam/pinhole.h"
#include "vector_loops/vector_loops.h"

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

// A frame is made band by band, each a few dozen rows, so that what a band's
// steps pass to each other stays in the processor's cache: on a loaded machine
// memory, not arithmetic, is what a whole-frame pass waits for.
constexpr int kBandRows = 32;
static_assert(kHeight % kBandRows == 0);
// The sensor compares each pixel with the rows above and below: a band is drawn
// with one more row on each side.
constexpr int kCanvasRows = kBandRows + 2;

constexpr int kBlock = 8;  // columns; divides the image's width
static_assert(kWidth % kBlock == 0);

struct RowRange {
  int first = 0, last = -1;  // inclusive
};

// A person as this frame draws them.
struct DrawnPerson {
  DrawnPerson(std::size_t sceneIndex, std::uint16_t personId, FloorPoint where, const SphereHit& headHit,
              ScreenRect headBounds)
      : index(sceneIndex), id(personId), position(where), head(headHit), headRect(headBounds) {}

  std::size_t index;  // in the scene
  std::uint16_t id;
  FloorPoint position;  // where they stand this frame
  SphereHit head;
  ScreenRect headRect;
  std::array<std::optional<UprightCylinderHit>, 4> limbs;  // neck, torso, legs
  std::array<ScreenRect, 4> limbRects;
  int top = 0, bottom = -1;      // rows the body's shapes may cover
  std::uint32_t silhouette = 0;  // pixels the body covers in front of the room
  bool touchesBorder = false;    // a silhouette pixel lies on the image's border
  Accumulator visible;
};

// The rows of the image a band draws, and its buffers, which hold rows
// canvasTop.. of the image.
struct Canvas {
  int canvasTop;
  RowRange band;               // rows whose pixels count
  float* depth;                // nearest surface so far
  std::uint16_t* occupant;     // the person it belongs to, or 0
  std::uint16_t* coveredBy;    // the last person whose silhouette covers the pixel
  const float* room;           // the static room alone, the whole image
  ColumnSpan* personColumns;   // kHeight: the columns the drawn person's shapes may cover
};

// One shape of a person over the rows of the canvas it may cover: a nearer hit
// takes the pixel, and every hit in front of the room joins the person's
// silhouette (once, however many of their shapes cover it).
template <class Hit>
struct DrawShape {
  // kBlock pixels from column `first` on; returns how many join the silhouette.
  CROWDSCOPE_LOOP_BODY static std::uint32_t drawBlock(const Hit& hit, Vec3 rowStart, Vec3 step, int first,
                                                      std::uint16_t who, float* __restrict z,
                                                      std::uint16_t* __restrict owner, std::uint16_t* __restrict mine,
                                                      const float* __restrict room) {
    std::uint32_t covered = 0;
    for (int i = 0; i < kBlock; ++i) {
      const float t = hit(rowStart + static_cast<float>(first + i) * step);
      const bool nearer = t < z[i];
      z[i] = pick(nearer, t, z[i]);
      owner[i] = static_cast<std::uint16_t>(owner[i] + nearer * (who - owner[i]));
      const bool own = t < room[i];
      covered += own & (mine[i] != who);
      mine[i] = static_cast<std::uint16_t>(mine[i] + own * (who - mine[i]));
    }
    return covered;
  }

  CROWDSCOPE_LOOP_BODY static void run(const Hit& hit, const CameraRig& rig, ScreenRect rect, const Canvas& canvas,
                                       DrawnPerson& person) {
    const std::uint16_t who = person.id;
    const Vec3 step = rig.columnStep();
    const int top = std::max(rect.top, canvas.canvasTop);
    const int bottom = std::min(rect.bottom, canvas.canvasTop + kCanvasRows - 1);
    for (int row = top; row <= bottom; ++row) {
      const Vec3 start = rig.rowStart(row);
      const int first = (row - canvas.canvasTop) * kWidth;
      float* z = canvas.depth + first;
      std::uint16_t* owner = canvas.occupant + first;
      std::uint16_t* mine = canvas.coveredBy + first;
      const float* room = canvas.room + row * kWidth;
      const ColumnSpan exact = hit.columns(start, step, rect.left, rect.right);
      if (exact.first > exact.last) continue;
      // Whole blocks of kBlock columns: a row of a shape is a few dozen pixels,
      // too short for a loop that only runs wide past its first and last block.
      const ColumnSpan span{exact.first / kBlock * kBlock, exact.last / kBlock * kBlock + kBlock - 1};
      std::uint32_t covered = 0;
      for (int block = span.first; block <= span.last; block += kBlock) {
        covered += drawBlock(hit, start, step, block, who, z + block, owner + block, mine + block, room + block);
      }
      if (row < canvas.band.first || row > canvas.band.last) continue;  // counted by the band it belongs to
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

// The room as the camera sees it now, in the rows of a canvas.
struct ClearCanvas {
  CROWDSCOPE_LOOP_BODY static void run(const float* __restrict room, const std::uint8_t* __restrict roomIsFloor,
                                       bool hideFloor, int pixels, float* __restrict depth) {
    const int hide = hideFloor;
    for (int p = 0; p < pixels; ++p) depth[p] = pick(hide & roomIsFloor[p], kMiss, room[p]);
  }
};

// A person's visible pixels in the rows of a band, over the columns their shapes
// may cover. Per row the sums fit 32 bits (at most 640 columns of 10000 mm).
struct SumPerson {
  CROWDSCOPE_LOOP_BODY static void run(const std::uint16_t* personIds, const std::uint16_t* depth,
                                       const ColumnSpan* columns, RowRange rows, std::uint16_t who, Accumulator& sum) {
    for (int row = rows.first; row <= rows.last; ++row) {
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
  }
};

// The person map (who each reading shows) and the readings of the floor, over
// `pixels` pixels.
struct MapPeople {
  CROWDSCOPE_LOOP_BODY static std::uint32_t run(const std::uint16_t* depth, const std::uint16_t* occupant,
                                                const std::uint8_t* roomIsFloor, int pixels,
                                                std::uint16_t* personIds) {
    std::uint32_t floorPixels = 0;
    for (int p = 0; p < pixels; ++p) {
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
  // One band's canvas: depth in metres, the person each pixel shows (or 0), and
  // the last person whose silhouette covers it.
  std::vector<float> depth;
  std::vector<std::uint16_t> occupant;
  std::vector<std::uint16_t> coveredBy;
  std::vector<DrawnPerson> drawn;         // the people in view this frame
  std::vector<ColumnSpan> personColumns;  // kHeight per person of the scene
  DepthSensor sensor;

  Impl(const Scene& s, InstructionSet requested)
      : scene(s),
        rig(s.camera),
        instructions(usableInstructionSet(requested)),
        roomDepth(kPixels),
        roomIsFloor(kPixels),
        depth(kCanvasRows * kWidth),
        occupant(kCanvasRows * kWidth),
        coveredBy(kCanvasRows * kWidth),
        personColumns(s.people.size() * kHeight),
        sensor(s.sensor, instructions) {
    drawn.reserve(s.people.size());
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

  // The shapes of everyone in view at scene time t, ready to draw.
  void placePeople(double t) {
    drawn.clear();
    const Vec3 origin = rig.position();
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      const Placement placement = placePerson(scene.people[i], t);
      if (!placement.present) continue;
      const Body body = bodyOf(scene.people[i], placement);
      DrawnPerson person(i, static_cast<std::uint16_t>(scene.people[i].id), placement.position,
                         SphereHit(body.head, origin), screenRectOf(rig, boundsOf(body.head)));
      const UprightCylinder* limbs[] = {&body.neck, &body.torso, &body.leftLeg, &body.rightLeg};
      person.top = person.headRect.top;
      person.bottom = person.headRect.bottom;
      for (std::size_t k = 0; k < person.limbs.size(); ++k) {
        person.limbs[k].emplace(*limbs[k], origin);
        person.limbRects[k] = screenRectOf(rig, boundsOf(*limbs[k]));
        person.top = std::min(person.top, person.limbRects[k].top);
        person.bottom = std::max(person.bottom, person.limbRects[k].bottom);
      }
      if (person.top > person.bottom) continue;  // wholly outside the image
      ColumnSpan* columns = &personColumns[i * kHeight];
      std::fill(columns + person.top, columns + person.bottom + 1, ColumnSpan{kWidth, -1});
      drawn.push_back(std::move(person));
    }
  }

  void renderBand(RowRange band, bool hideFloor, Frame& frame) {
    const int canvasTop = band.first - 1;
    const int first = std::max(canvasTop, 0);
    const int end = std::min(canvasTop + kCanvasRows, kHeight);  // rows past the image stay unused
    const int offset = (first - canvasTop) * kWidth;
    runLoop<ClearCanvas>(instructions, &roomDepth[first * kWidth], &roomIsFloor[first * kWidth], hideFloor,
                         (end - first) * kWidth, &depth[offset]);
    std::fill(occupant.begin(), occupant.end(), 0);
    std::fill(coveredBy.begin(), coveredBy.end(), 0);

    for (DrawnPerson& person : drawn) {
      if (person.bottom < canvasTop || person.top > canvasTop + kCanvasRows - 1) continue;
      const Canvas canvas{canvasTop,        band, depth.data(), occupant.data(), coveredBy.data(), roomDepth.data(),
                          &personColumns[person.index * kHeight]};
      runLoop<DrawShape<SphereHit>>(instructions, person.head, rig, person.headRect, canvas, person);
      for (std::size_t k = 0; k < person.limbs.size(); ++k) {
        runLoop<DrawShape<UprightCylinderHit>>(instructions, *person.limbs[k], rig, person.limbRects[k], canvas,
                                               person);
      }
    }

    const int bandStart = band.first * kWidth;
    const int bandPixels = kBandRows * kWidth;
    sensor.read(frame.id, band.first, band.last, &depth[(band.first - canvasTop) * kWidth], &frame.depth[bandStart]);
    frame.floorPixels +=
        runLoop<MapPeople>(instructions, &frame.depth[bandStart], &occupant[(band.first - canvasTop) * kWidth],
                           &roomIsFloor[bandStart], bandPixels, &frame.personIds[bandStart]);
    for (DrawnPerson& person : drawn) {
      const RowRange rows{std::max(person.top, band.first), std::min(person.bottom, band.last)};
      if (rows.first > rows.last) continue;
      runLoop<SumPerson>(instructions, frame.personIds.data(), frame.depth.data(),
                         &personColumns[person.index * kHeight], rows, person.id, person.visible);
    }
  }

  void collectTruth(Frame& frame) {
    frame.people.clear();
    for (const DrawnPerson& person : drawn) {
      const Accumulator& sum = person.visible;
      if (sum.pixels == 0) continue;
      const double n = static_cast<double>(sum.pixels);
      const double f = focalLength();
      const auto depthSum = static_cast<double>(sum.depth);
      PersonTruth truth;
      truth.id = person.id;
      truth.floorPosition = 1000.0f * rig.toCamera({person.position.x, 0, person.position.z});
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
  const bool hideFloor = r.floorHidden(t);
  frame.id = frameId;
  frame.timestamp = timestamp;
  frame.depth.resize(kPixels);
  frame.personIds.resize(kPixels);
  frame.floorPixels = 0;
  r.placePeople(t);
  for (int top = 0; top < kHeight; top += kBandRows) r.renderBand({top, top + kBandRows - 1}, hideFloor, frame);
  r.collectTruth(frame);
}

Plane Renderer::floorPlane() const {
  const CameraRig& rig = impl_->rig;
  const Vec3 up = rig.toCamera(rig.position() + Vec3{0, 1, 0});
  return {up, 1000.0f * rig.toCamera({0, 0, 0})};
}

InstructionSet Renderer::instructionSet() const { return impl_->instructions; }

}  // namespace crowdscope::simcam
