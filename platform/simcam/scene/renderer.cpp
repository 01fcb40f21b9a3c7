#include "simcam/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "body.h"
#include "camera_rig.h"
#include "carried.h"
#include "person_motion.h"
#include "sensor_model.h"
#include "shapes.h"
#include "skeleton.h"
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
  std::uint64_t carried = 0;  // pixels that show what the person carries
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

// A pixel's occupant: the person's id in the low 16 bits, and above them 1
// where it shows a thing the person carries.
constexpr int kCarriedShift = 16;
constexpr std::uint32_t kPersonBits = 0xffff;
static_assert(kWidth % kBlock == 0);

struct RowRange {
  int first = 0, last = -1;  // inclusive
};

// A shape of a person, ready to draw, and the pixels it may cover.
template <class Hit>
struct DrawnPart {
  Hit hit;
  ScreenRect rect;
  RowSpans rows;  // the columns of each row that can meet it
  std::uint32_t carried = 0;  // 1: of something the person carries
};

// A person as this frame draws them. Each person of the scene keeps one, whose
// storage the frames reuse.
struct DrawnPerson {
  std::size_t index = 0;  // in the scene
  std::uint16_t id = 0;
  FloorPoint position;    // below the pelvis this frame
  float height = 0;       // of the top of the body above the floor, m
  std::vector<DrawnPart<SphereHit>> spheres;
  std::vector<DrawnPart<CylinderHit>> cylinders;
  std::vector<DrawnPart<CapsuleHit>> capsules;
  std::vector<DrawnPart<CuboidHit>> cuboids;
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
  std::uint32_t* occupant;     // the person it belongs to, or 0; see kCarriedShift
  std::uint32_t* coveredBy;    // the last person whose silhouette covers the pixel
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
                                                      std::uint32_t who, std::uint32_t label, float* __restrict z,
                                                      std::uint32_t* __restrict owner, std::uint32_t* __restrict mine,
                                                      const float* __restrict room) {
    std::uint32_t covered = 0;
    for (int i = 0; i < kBlock; ++i) {
      const float t = hit(rowStart + static_cast<float>(first + i) * step);
      const bool nearer = t < z[i];
      z[i] = pick(nearer, t, z[i]);
      owner[i] = owner[i] + nearer * (label - owner[i]);
      const bool own = t < room[i];
      covered += own & (mine[i] != who);
      mine[i] = mine[i] + own * (who - mine[i]);
    }
    return covered;
  }

  CROWDSCOPE_LOOP_BODY static void run(const DrawnPart<Hit>& shape, const CameraRig& rig, const Canvas& canvas,
                                       DrawnPerson& person) {
    // A copy the drawing cannot write to: the compiler keeps it in registers
    // rather than reloading it (or checking for overlaps) in the pixel loop.
    const Hit hit = shape.hit;
    const ScreenRect rect = shape.rect;
    const std::uint32_t who = person.id;
    const std::uint32_t label = who | shape.carried << kCarriedShift;
    const Vec3 step = rig.columnStep();
    const int top = std::max(rect.top, canvas.canvasTop);
    const int bottom = std::min(rect.bottom, canvas.canvasTop + kCanvasRows - 1);
    for (int row = top; row <= bottom; ++row) {
      const Vec3 start = rig.rowStart(row);
      const int first = (row - canvas.canvasTop) * kWidth;
      float* z = canvas.depth + first;
      std::uint32_t* owner = canvas.occupant + first;
      std::uint32_t* mine = canvas.coveredBy + first;
      const float* room = canvas.room + row * kWidth;
      const ColumnSpan exact = shape.rows.at(row, rect.left, rect.right);
      if (exact.first > exact.last) continue;
      // Whole blocks of kBlock columns: a row of a shape is a few dozen pixels,
      // too short for a loop that only runs wide past its first and last block.
      const ColumnSpan span{exact.first / kBlock * kBlock, exact.last / kBlock * kBlock + kBlock - 1};
      std::uint32_t covered = 0;
      for (int block = span.first; block <= span.last; block += kBlock) {
        covered += drawBlock(hit, start, step, block, who, label, z + block, owner + block, mine + block, room + block);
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
// may cover. The pointers start at the band's first row, `firstRow` of the
// image. Per row the sums fit 32 bits (at most 640 columns of 10000 mm).
struct SumPerson {
  CROWDSCOPE_LOOP_BODY static void run(const std::uint16_t* personIds, const std::uint16_t* depth,
                                       const std::uint32_t* occupant, const ColumnSpan* columns, int firstRow,
                                       RowRange rows, std::uint16_t who, Accumulator& sum) {
    for (int row = rows.first; row <= rows.last; ++row) {
      const int first = (row - firstRow) * kWidth;
      std::uint32_t pixels = 0, columnSum = 0, depthSum = 0, columnDepth = 0, carriedSum = 0;
      for (int column = columns[row].first; column <= columns[row].last; ++column) {
        const std::uint32_t in = personIds[first + column] == who;
        const std::uint32_t reading = in * depth[first + column];
        pixels += in;
        columnSum += in * static_cast<std::uint32_t>(column);
        depthSum += reading;
        columnDepth += reading * static_cast<std::uint32_t>(column);
        carriedSum += in & (occupant[first + column] >> kCarriedShift);
      }
      sum.pixels += pixels;
      sum.column += columnSum;
      sum.row += static_cast<std::uint64_t>(pixels) * static_cast<std::uint64_t>(row);
      sum.depth += depthSum;
      sum.columnDepth += columnDepth;
      sum.rowDepth += static_cast<std::uint64_t>(depthSum) * static_cast<std::uint64_t>(row);
      sum.carried += carriedSum;
    }
  }
};

// The person map (who each reading shows) and the readings of the floor, over
// `pixels` pixels.
struct MapPeople {
  CROWDSCOPE_LOOP_BODY static std::uint32_t run(const std::uint16_t* depth, const std::uint32_t* occupant,
                                                const std::uint8_t* roomIsFloor, int pixels,
                                                std::uint16_t* personIds) {
    std::uint32_t floorPixels = 0;
    for (int p = 0; p < pixels; ++p) {
      const int reading = depth[p] != 0;
      personIds[p] = static_cast<std::uint16_t>(reading * (occupant[p] & kPersonBits));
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
  // One band's canvas: depth in metres, the person each pixel shows (or 0) with
  // whether it is a thing they carry, and the last person whose silhouette
  // covers it. 32 bits each, as wide as the depth, so that AVX2 draws 8 pixels at once.
  std::vector<float> depth;
  std::vector<std::uint32_t> occupant;
  std::vector<std::uint32_t> coveredBy;
  // Per person of the scene: how they stand and are drawn this frame.
  std::vector<Placement> placements;
  std::vector<Skeleton> skeletons;
  std::vector<int> partners;              // the index of the person whose hand they hold, or -1
  std::vector<DrawnPerson> people;
  std::vector<DrawnPerson*> drawn;        // the people in view this frame
  std::vector<ColumnSpan> personColumns;  // kHeight per person of the scene
  Body body;                              // the shapes of one person, reused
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
        placements(s.people.size()),
        skeletons(s.people.size()),
        partners(s.people.size(), -1),
        people(s.people.size()),
        personColumns(s.people.size() * kHeight),
        sensor(s.sensor, instructions) {
    drawn.reserve(s.people.size());
    for (std::size_t i = 0; i < s.people.size(); ++i) {
      for (std::size_t j = 0; j < s.people.size(); ++j) {
        if (i != j && s.people[i].holdsHandOf == s.people[j].id) partners[i] = static_cast<int>(j);
      }
    }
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
          const Cylinder shape = uprightCylinder(pillar.center, {0, 1}, pillar.radius, pillar.radius, 0, pillar.height);
          nearest = std::min(nearest, CylinderHit(shape, origin)(ray));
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
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      placements[i] = placePerson(scene.people[i], t);
      if (!placements[i].present) continue;
      skeletons[i] = poseSkeleton(scene.people[i], placements[i]);
      holdCarriedThings(scene.people[i], placements[i], skeletons[i]);
    }
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      const int j = partners[i];
      // Each pair once, whether one or both of them name the other.
      if (j < 0 || !placements[i].present || !placements[j].present || (partners[j] == static_cast<int>(i) && j < static_cast<int>(i))) continue;
      holdHands(skeletons[i], skeletons[j]);
    }
    for (std::size_t i = 0; i < scene.people.size(); ++i) {
      if (!placements[i].present) continue;
      shapeBody(scene.people[i], skeletons[i], body);
      DrawnPerson& person = people[i];
      prepare(i, body, person);
      if (person.top > person.bottom) continue;  // wholly outside the image
      ColumnSpan* columns = &personColumns[i * kHeight];
      std::fill(columns + person.top, columns + person.bottom + 1, ColumnSpan{kWidth, -1});
      drawn.push_back(&person);
    }
  }

  // The shapes as person `index` of the scene draws them this frame.
  void prepare(std::size_t index, const Body& shapes, DrawnPerson& person) const {
    person.index = index;
    person.id = static_cast<std::uint16_t>(scene.people[index].id);
    person.position = {skeletons[index].pelvis.x, skeletons[index].pelvis.z};  // a sitting person's has moved back
    person.height = shapes.top;
    person.top = kHeight;
    person.bottom = -1;
    person.silhouette = 0;
    person.touchesBorder = false;
    person.visible = {};
    prepareParts(shapes.spheres, person, person.spheres);
    prepareParts(shapes.cylinders, person, person.cylinders);
    prepareParts(shapes.capsules, person, person.capsules);
    prepareParts(shapes.cuboids, person, person.cuboids);
  }

  template <class Shape, class Hit>
  void prepareParts(const std::vector<Part<Shape>>& parts, DrawnPerson& person,
                    std::vector<DrawnPart<Hit>>& drawnParts) const {
    drawnParts.clear();
    const RayGrid grid{rig.rowStart(0), rig.rowStep(), rig.columnStep()};
    for (const Part<Shape>& part : parts) {
      const ScreenRect rect = screenRectOf(rig, boundsOf(part.shape));
      if (rect.left > rect.right || rect.top > rect.bottom) continue;
      const Hit hit(part.shape, rig.position());
      drawnParts.push_back({hit, rect, hit.rows(grid), part.carried});
      person.top = std::min(person.top, rect.top);
      person.bottom = std::max(person.bottom, rect.bottom);
    }
  }

  template <class Hit>
  void drawParts(const std::vector<DrawnPart<Hit>>& parts, const Canvas& canvas, DrawnPerson& person) const {
    for (const DrawnPart<Hit>& part : parts) {
      if (part.rect.bottom < canvas.canvasTop || part.rect.top > canvas.canvasTop + kCanvasRows - 1) continue;
      runLoop<DrawShape<Hit>>(instructions, part, rig, canvas, person);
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

    for (DrawnPerson* drawnPerson : drawn) {
      DrawnPerson& person = *drawnPerson;
      if (person.bottom < canvasTop || person.top > canvasTop + kCanvasRows - 1) continue;
      const Canvas canvas{canvasTop,        band, depth.data(), occupant.data(), coveredBy.data(), roomDepth.data(),
                          &personColumns[person.index * kHeight]};
      drawParts(person.spheres, canvas, person);
      drawParts(person.cylinders, canvas, person);
      drawParts(person.capsules, canvas, person);
      drawParts(person.cuboids, canvas, person);
    }

    const int bandStart = band.first * kWidth;
    const int bandPixels = kBandRows * kWidth;
    sensor.read(frame.id, band.first, band.last, &depth[(band.first - canvasTop) * kWidth], &frame.depth[bandStart]);
    frame.floorPixels +=
        runLoop<MapPeople>(instructions, &frame.depth[bandStart], &occupant[(band.first - canvasTop) * kWidth],
                           &roomIsFloor[bandStart], bandPixels, &frame.personIds[bandStart]);
    for (DrawnPerson* person : drawn) {
      const RowRange rows{std::max(person->top, band.first), std::min(person->bottom, band.last)};
      if (rows.first > rows.last) continue;
      runLoop<SumPerson>(instructions, &frame.personIds[bandStart], &frame.depth[bandStart],
                         &occupant[(band.first - canvasTop) * kWidth], &personColumns[person->index * kHeight],
                         band.first, rows, person->id, person->visible);
    }
  }

  void collectTruth(Frame& frame) {
    frame.people.clear();
    for (const DrawnPerson* drawnPerson : drawn) {
      const DrawnPerson& person = *drawnPerson;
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
      truth.height = 1000.0f * person.height;
      truth.carriedPixels = static_cast<std::uint32_t>(sum.carried);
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
