#include "simcam/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "body.h"
#include "camera_rig.h"
#include "person_motion.h"
#include "room.h"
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

// The floor (y = 0) in the camera's real-world axes, normal upwards, mm.
Plane floorSeenBy(const CameraRig& rig) {
  const Vec3 up = rig.toCamera(rig.position() + Vec3{0, 1, 0});
  return {up, 1000.0f * rig.toCamera({0, 0, 0})};
}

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
  int top = 0, bottom = -1;      // rows the body may show in: those its shapes may cover, and one beside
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
  std::uint8_t* material;      // the nearest surface's Material
  const float* room;           // the static room alone, the whole image
  ColumnSpan* personColumns;   // kHeight: the columns the drawn person's shapes may cover
};

// One shape of a person over the rows of the canvas it may cover: a nearer hit
// takes the pixel, with the shape's material, and every hit in front of the room
// joins the person's silhouette (once, however many of their shapes cover it).
template <class Hit>
struct DrawShape {
  // kBlock pixels from column `first` on; returns how many join the silhouette.
  CROWDSCOPE_LOOP_BODY static std::uint32_t drawBlock(const Hit& hit, Vec3 rowStart, Vec3 step, int first,
                                                      std::uint16_t who, std::uint8_t surface, float* __restrict z,
                                                      std::uint16_t* __restrict owner, std::uint16_t* __restrict mine,
                                                      std::uint8_t* __restrict material, const float* __restrict room) {
    std::uint32_t covered = 0;
    for (int i = 0; i < kBlock; ++i) {
      const float t = hit(rowStart + static_cast<float>(first + i) * step);
      const bool nearer = t < z[i];
      z[i] = pick(nearer, t, z[i]);
      owner[i] = static_cast<std::uint16_t>(owner[i] + nearer * (who - owner[i]));
      material[i] = static_cast<std::uint8_t>(material[i] + nearer * (surface - material[i]));
      const bool own = t < room[i];
      covered += own & (mine[i] != who);
      mine[i] = static_cast<std::uint16_t>(mine[i] + own * (who - mine[i]));
    }
    return covered;
  }

  CROWDSCOPE_LOOP_BODY static void run(const Hit& hit, Material surface, const CameraRig& rig, ScreenRect rect,
                                       const Canvas& canvas, DrawnPerson& person) {
    const std::uint16_t who = person.id;
    const auto shade = static_cast<std::uint8_t>(surface);
    const Vec3 step = rig.columnStep();
    const int top = std::max(rect.top, canvas.canvasTop);
    const int bottom = std::min(rect.bottom, canvas.canvasTop + kCanvasRows - 1);
    for (int row = top; row <= bottom; ++row) {
      const Vec3 start = rig.rowStart(row);
      const int first = (row - canvas.canvasTop) * kWidth;
      float* z = canvas.depth + first;
      std::uint16_t* owner = canvas.occupant + first;
      std::uint16_t* mine = canvas.coveredBy + first;
      std::uint8_t* material = canvas.material + first;
      const float* room = canvas.room + row * kWidth;
      const ColumnSpan exact = hit.columns(start, step, rect.left, rect.right);
      if (exact.first > exact.last) continue;
      // Whole blocks of kBlock columns: a row of a shape is a few dozen pixels,
      // too short for a loop that only runs wide past its first and last block.
      const ColumnSpan span{exact.first / kBlock * kBlock, exact.last / kBlock * kBlock + kBlock - 1};
      std::uint32_t covered = 0;
      for (int block = span.first; block <= span.last; block += kBlock) {
        covered += drawBlock(hit, start, step, block, who, shade, z + block, owner + block, mine + block,
                             material + block, room + block);
      }
      // A reading may show what a neighbouring pixel shows (a jittering edge):
      // a row's columns of the person take in those of the rows beside it, a
      // pixel wider.
      const ColumnSpan wider{std::max(span.first - 1, 0), std::min(span.last + 1, kWidth - 1)};
      for (int near = std::max(row - 1, canvas.band.first); near <= std::min(row + 1, canvas.band.last); ++near) {
        ColumnSpan& columns = canvas.personColumns[near];
        columns.first = std::min(columns.first, wider.first);
        columns.last = std::max(columns.last, wider.last);
      }
      if (row < canvas.band.first || row > canvas.band.last) continue;  // counted by the band it belongs to
      person.silhouette += covered;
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
                                       const std::uint8_t* __restrict roomMaterial, bool hideFloor, int pixels,
                                       float* __restrict depth, std::uint8_t* __restrict material) {
    const int hide = hideFloor;
    for (int p = 0; p < pixels; ++p) {
      depth[p] = pick(hide & roomIsFloor[p], kMiss, room[p]);
      material[p] = roomMaterial[p];
    }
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

// What the pixel a reading was taken from shows: of `values` (pointing at the
// reading's pixel, in a buffer of whole rows), the value of that pixel.
template <class T>
CROWDSCOPE_LOOP_BODY int shownBy(const T* values, int p, std::uint8_t source) {
  int shown = values[p];
  const int offsets[5] = {0, -1, 1, -kWidth, kWidth};
  for (int k = fromLeft; k <= fromBelow; ++k) shown = source == k ? values[p + offsets[k]] : shown;
  return shown;
}

// The person map (who each reading shows) and the readings of the floor, over
// the whole rows of `pixels` pixels. occupant and roomIsFloor also hold the row
// above and the row below, where a reading may come from.
struct MapPeople {
  CROWDSCOPE_LOOP_BODY static std::uint32_t run(const std::uint16_t* __restrict depth,
                                                const std::uint8_t* __restrict source,
                                                const std::uint16_t* __restrict occupant,
                                                const std::uint8_t* __restrict roomIsFloor, int pixels,
                                                std::uint16_t* __restrict personIds) {
    std::uint32_t floorPixels = 0;
    for (int p = 0; p < pixels; ++p) {
      const int reading = depth[p] != 0;
      const int who = shownBy(occupant, p, source[p]);
      personIds[p] = static_cast<std::uint16_t>(reading * who);
      floorPixels += static_cast<std::uint32_t>(reading & (who == 0) & shownBy(roomIsFloor, p, source[p]));
    }
    return floorPixels;
  }
};

}  // namespace

struct Renderer::Impl {
  Scene scene;
  InstructionSet instructions;
  CameraPose pose;  // the pose the room was rendered from
  CameraRig rig;
  RoomImage room;  // the static room alone
  // One band's canvas: depth in metres, the person each pixel shows (or 0), the
  // last person whose silhouette covers it, and the nearest surface's material.
  std::vector<float> depth;
  std::vector<std::uint16_t> occupant;
  std::vector<std::uint16_t> coveredBy;
  std::vector<std::uint8_t> material;
  std::vector<std::uint8_t> source;  // the band's ReadingSource
  std::vector<DrawnPerson> drawn;         // the people in view this frame
  std::vector<ColumnSpan> personColumns;  // kHeight per person of the scene
  DepthSensor sensor;

  Impl(const Scene& s, InstructionSet requested)
      : scene(s),
        instructions(usableInstructionSet(requested)),
        pose(s.camera),
        rig(pose),
        depth(kCanvasRows * kWidth),
        occupant(kCanvasRows * kWidth),
        coveredBy(kCanvasRows * kWidth),
        material(kCanvasRows * kWidth),
        source(kBandRows * kWidth),
        personColumns(s.people.size() * kHeight),
        sensor(s.sensor, instructions) {
    drawn.reserve(s.people.size());
    renderRoom(scene, rig, room);
  }

  // A bumped camera sees the room anew.
  void usePose(const CameraPose& now) {
    if (now.tilt == pose.tilt && now.roll == pose.roll && now.pan == pose.pan) return;
    pose = now;
    rig = CameraRig(pose);
    renderRoom(scene, rig, room);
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
      person.top = std::max(person.top - 1, 0);  // readings of the rows beside may show them
      person.bottom = std::min(person.bottom + 1, kHeight - 1);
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
    runLoop<ClearCanvas>(instructions, &room.depth[first * kWidth], &room.isFloor[first * kWidth],
                         &room.material[first * kWidth], hideFloor, (end - first) * kWidth, &depth[offset],
                         &material[offset]);
    std::fill(occupant.begin(), occupant.end(), 0);
    std::fill(coveredBy.begin(), coveredBy.end(), 0);

    for (DrawnPerson& person : drawn) {
      if (person.bottom < canvasTop || person.top > canvasTop + kCanvasRows - 1) continue;
      const Canvas canvas{canvasTop,       band,           depth.data(),
                          occupant.data(), coveredBy.data(), material.data(),
                          room.depth.data(), &personColumns[person.index * kHeight]};
      runLoop<DrawShape<SphereHit>>(instructions, person.head, Material::matte, rig, person.headRect, canvas, person);
      for (std::size_t k = 0; k < person.limbs.size(); ++k) {
        runLoop<DrawShape<UprightCylinderHit>>(instructions, *person.limbs[k], Material::matte, rig,
                                               person.limbRects[k], canvas, person);
      }
    }

    const int bandStart = band.first * kWidth;
    const int bandPixels = kBandRows * kWidth;
    const int bandInCanvas = (band.first - canvasTop) * kWidth;
    const SensorView view{&depth[bandInCanvas], &material[bandInCanvas], &room.depth[bandStart],
                          room.multipath.empty() ? nullptr : &room.multipath[bandStart]};
    sensor.read(frame.id, band.first, band.last, view, &frame.depth[bandStart], source.data());
    frame.floorPixels += runLoop<MapPeople>(instructions, &frame.depth[bandStart], source.data(),
                                            &occupant[bandInCanvas], &room.isFloor[bandStart], bandPixels,
                                            &frame.personIds[bandStart]);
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
      // A jittering edge shows the person at pixels beside those their body
      // covers, which belong to their silhouette too.
      truth.silhouettePixels = std::max(person.silhouette, truth.pixels);
      truth.wholeInView = !person.touchesBorder;
      truth.height = 1000.0f * scene.people[person.index].height;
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
  r.usePose(poseAt(r.scene, t));
  frame.id = frameId;
  frame.timestamp = timestamp;
  frame.floor = floorSeenBy(r.rig);
  frame.depth.resize(kPixels);
  frame.personIds.resize(kPixels);
  frame.floorPixels = 0;
  r.placePeople(t);
  for (int top = 0; top < kHeight; top += kBandRows) r.renderBand({top, top + kBandRows - 1}, hideFloor, frame);
  r.collectTruth(frame);
}

Plane Renderer::floorPlane() const { return floorSeenBy(CameraRig(impl_->scene.camera)); }

InstructionSet Renderer::instructionSet() const { return impl_->instructions; }

}  // namespace crowdscope::simcam
