#include "simcam/renderer.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "body.h"
#include "camera_rig.h"
#include "carried.h"
#include "moving_objects.h"
#include "person_motion.h"
#include "room.h"
#include "screen_rect.h"
#include "sensor_model.h"
#include "shapes.h"
#include "skeleton.h"
#include "simcam/pinhole.h"
#include "vector_loops/vector_loops.h"

namespace crowdscope::simcam {

namespace {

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

// A pixel's occupant: the person's id in the low 16 bits, above them 1 where it
// shows a thing the person carries, and in the top 8 bits the shape's Material.
// One 32-bit word, as wide as the depth: AVX2 draws 8 pixels at once.
constexpr int kCarriedShift = 16;
constexpr int kMaterialShift = 24;
constexpr std::uint32_t kPersonBits = 0xffff;
static_assert(kWidth % kBlock == 0);

struct RowRange {
  int first = 0, last = -1;  // inclusive
};

// The floor (y = 0) in the camera's real-world axes, normal upwards, mm.
Plane floorSeenBy(const CameraRig& rig) {
  const Vec3 up = rig.toCamera(rig.position() + Vec3{0, 1, 0});
  return {up, 1000.0f * rig.toCamera({0, 0, 0})};
}

// A shape of a person, ready to draw, and the pixels it may cover.
template <class Hit>
struct DrawnPart {
  Hit hit;
  ScreenRect rect;
  RowSpans rows;  // the columns of each row that can meet it
  std::uint32_t carried = 0;  // 1: of something the person carries
  Material material = Material::matte;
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
  std::uint32_t* occupant;     // the person it belongs to, or 0; see kCarriedShift
  std::uint32_t* coveredBy;    // the last person whose silhouette covers the pixel
  const float* room;           // the static room alone, the whole image
  ColumnSpan* personColumns;   // kHeight: the columns the drawn person's shapes may cover
};

// One shape of a person over the rows of the canvas it may cover: a nearer hit
// takes the pixel (the occupant's word carries the shape's material), and every
// hit in front of the room joins the person's silhouette (once, however many of
// their shapes cover it).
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
    const std::uint32_t label =
        who | shape.carried << kCarriedShift | static_cast<std::uint32_t>(shape.material) << kMaterialShift;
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

// The room as the camera sees it now, in the rows of a canvas: sunlight in
// `sunNow` (bits of RoomImage::sunlit) blinds the sensor.
struct ClearCanvas {
  CROWDSCOPE_LOOP_BODY static void run(const RoomImage& room, int first, bool hideFloor, std::uint8_t sunNow,
                                       int pixels, float* __restrict depth, std::uint8_t* __restrict material) {
    const float* __restrict roomDepth = &room.depth[first];
    const std::uint8_t* __restrict isFloor = &room.isFloor[first];
    const std::uint8_t* __restrict roomMaterial = &room.material[first];
    const std::uint8_t* __restrict sunlit = &room.sunlit[first];
    const int hide = hideFloor;
    for (int p = 0; p < pixels; ++p) {
      depth[p] = pick(hide & isFloor[p], kMiss, roomDepth[p]);
      const bool blinded = (sunlit[p] & sunNow) != 0;
      material[p] = static_cast<std::uint8_t>(blinded * kSunlit + !blinded * roomMaterial[p]);
    }
  }
};

// The materials of the people's pixels, from their occupants' words, over the
// room's.
struct PaintMaterials {
  CROWDSCOPE_LOOP_BODY static void run(const std::uint32_t* __restrict occupant, int pixels,
                                       std::uint8_t* __restrict material) {
    for (int p = 0; p < pixels; ++p) {
      const bool person = occupant[p] != 0;
      material[p] = static_cast<std::uint8_t>(person * (occupant[p] >> kMaterialShift) + !person * material[p]);
    }
  }
};

// A person's visible pixels in the rows of a band, over the columns their shapes
// may cover. The pointers start at the band's first row, `firstRow` of the
// image. Per row the sums fit 32 bits (at most 640 columns of 10000 mm).
struct SumPerson {
  CROWDSCOPE_LOOP_BODY static void run(const std::uint16_t* personIds, const std::uint16_t* depth,
                                       const std::uint32_t* shown, const ColumnSpan* columns, int firstRow,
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
        carriedSum += in & (shown[first + column] >> kCarriedShift) & 1;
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

// What the pixel a reading was taken from shows: of `values` (pointing at the
// reading's pixel, in a buffer of whole rows), the value of that pixel. Loads
// of all five and selects, which vectorise; so the rows above and below must be
// there, and the image's first and last rows (which read alone) go without.
CROWDSCOPE_LOOP_BODY std::uint32_t taken(bool condition, std::uint32_t value, std::uint32_t other) {
  return other ^ ((value ^ other) & (0u - static_cast<std::uint32_t>(condition)));
}

template <bool kNeighbours, class T>
CROWDSCOPE_LOOP_BODY std::uint32_t shownBy(const T* values, int p, std::uint32_t source) {
  std::uint32_t shown = values[p];
  if (!kNeighbours) return shown;
  shown = taken(source == fromLeft, values[p - 1], shown);
  shown = taken(source == fromRight, values[p + 1], shown);
  shown = taken(source == fromAbove, values[p - kWidth], shown);
  return taken(source == fromBelow, values[p + kWidth], shown);
}

struct ShownCounts {
  std::uint32_t floor = 0, moved = 0;
};

// What each reading shows, over the whole rows of `pixels` pixels: the
// occupant, the person map, the moved objects' map, and how many readings show
// the floor and moved objects. With kNeighbours, occupant, isFloor and object
// also hold the row above and the row below, where a reading may come from;
// without kObjects the scene has no moving objects.
template <bool kNeighbours, bool kObjects>
struct MapReadings {
  CROWDSCOPE_LOOP_BODY static ShownCounts run(const std::uint16_t* __restrict depth,
                                              const std::uint8_t* __restrict source,
                                              const std::uint32_t* __restrict occupant,
                                              const std::uint8_t* __restrict isFloor,
                                              const std::uint16_t* __restrict object, int pixels,
                                              std::uint32_t* __restrict shown, std::uint16_t* __restrict personIds,
                                              std::uint16_t* __restrict objectIds) {
    std::uint32_t floorPixels = 0, movedPixels = 0;
    for (int p = 0; p < pixels; ++p) {
      const std::uint32_t reading = depth[p] != 0;
      const std::uint32_t who = reading * shownBy<kNeighbours>(occupant, p, source[p]);
      const std::uint32_t room = reading & (who == 0);
      const std::uint32_t moved = kObjects ? room * shownBy<kNeighbours>(object, p, source[p]) : 0;
      shown[p] = who;
      personIds[p] = static_cast<std::uint16_t>(who & kPersonBits);
      objectIds[p] = static_cast<std::uint16_t>(moved);
      floorPixels += room & shownBy<kNeighbours>(isFloor, p, source[p]);
      movedPixels += moved != 0;
    }
    return {floorPixels, movedPixels};
  }
};

}  // namespace

struct Renderer::Impl {
  Scene scene;
  InstructionSet instructions;
  CameraPose pose;  // the pose the room was rendered from
  CameraRig rig;
  RoomImage room;  // the static room alone
  // With moving objects: the room with them as they stand, drawn again when
  // one of them (or the camera) moves.
  RoomImage withObjects;
  std::vector<ObjectState> objectStates;
  // Whether a reading may show what a neighbouring pixel shows (edge jitter).
  bool readsNeighbours;
  // One band's canvas: depth in metres, the person each pixel shows (or 0) with
  // whether it is a thing they carry, the last person whose silhouette covers
  // it (32 bits each, as wide as the depth, so that AVX2 draws 8 pixels at
  // once), and the nearest surface's material.
  std::vector<float> depth;
  std::vector<std::uint32_t> occupant;
  std::vector<std::uint32_t> coveredBy;
  std::vector<std::uint8_t> material;
  // The band's readings: their ReadingSource, and the occupant each shows.
  std::vector<std::uint8_t> source;
  std::vector<std::uint32_t> shown;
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
        instructions(usableInstructionSet(requested)),
        pose(s.camera),
        rig(pose),
        depth(kCanvasRows * kWidth),
        occupant(kCanvasRows * kWidth),
        coveredBy(kCanvasRows * kWidth),
        material(kCanvasRows * kWidth),
        source(kBandRows * kWidth),
        shown(kBandRows * kWidth),
        placements(s.people.size()),
        skeletons(s.people.size()),
        partners(s.people.size(), -1),
        people(s.people.size()),
        personColumns(s.people.size() * kHeight),
        sensor(s.sensor, instructions) {
    objectStates.resize(s.objects.size());
    readsNeighbours = s.sensor.enabled && s.sensor.profile == SensorProfile::structuredLight && s.sensor.effects.edgeJitter;
    drawn.reserve(s.people.size());
    for (std::size_t i = 0; i < s.people.size(); ++i) {
      for (std::size_t j = 0; j < s.people.size(); ++j) {
        if (i != j && s.people[i].holdsHandOf == s.people[j].id) partners[i] = static_cast<int>(j);
      }
    }
    renderRoom(scene, rig, room);
  }

  // A bumped camera sees the room anew, and the objects as they stand at
  // scene time t. The same pose and places give the same image, whatever
  // frames came before.
  void seeRoom(double t) {
    const CameraPose now = poseAt(scene, t);
    const bool bumped = now.tilt != pose.tilt || now.roll != pose.roll || now.pan != pose.pan;
    if (bumped) {
      pose = now;
      rig = CameraRig(pose);
      renderRoom(scene, rig, room);
    }
    bool moved = false;
    for (std::size_t i = 0; i < scene.objects.size(); ++i) {
      const ObjectState state = objectStateAt(scene.objects[i], t);
      moved = moved || state != objectStates[i];
      objectStates[i] = state;
    }
    if (!scene.objects.empty() && (bumped || moved || withObjects.depth.empty())) {
      withObjects = room;
      drawObjects(scene, objectStates, rig, withObjects);
    }
  }

  const RoomImage& seen() const { return scene.objects.empty() ? room : withObjects; }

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
      person.top = std::max(person.top - 1, 0);  // readings of the rows beside may show them
      person.bottom = std::min(person.bottom + 1, kHeight - 1);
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
      drawnParts.push_back({hit, rect, hit.rows(grid), part.carried, part.material});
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

  // The sunlight at scene time t, as bits of RoomImage::sunlit.
  std::uint8_t sunlightAt(double t) const {
    std::uint8_t bits = 0;
    for (std::size_t k = 0; k < scene.sunlight.size(); ++k) {
      const TimeSpan& time = scene.sunlight[k].time;
      if (t >= time.from && t < time.to) bits |= 1u << k;
    }
    return bits;
  }

  void renderBand(RowRange band, bool hideFloor, std::uint8_t sunNow, Frame& frame) {
    const int canvasTop = band.first - 1;
    const int first = std::max(canvasTop, 0);
    const int end = std::min(canvasTop + kCanvasRows, kHeight);  // rows past the image stay unused
    const int offset = (first - canvasTop) * kWidth;
    const RoomImage& seenRoom = seen();
    runLoop<ClearCanvas>(instructions, seenRoom, first * kWidth, hideFloor, sunNow, (end - first) * kWidth,
                         &depth[offset], &material[offset]);
    std::fill(occupant.begin(), occupant.end(), 0);
    std::fill(coveredBy.begin(), coveredBy.end(), 0);

    for (DrawnPerson* drawnPerson : drawn) {
      DrawnPerson& person = *drawnPerson;
      if (person.bottom < canvasTop || person.top > canvasTop + kCanvasRows - 1) continue;
      const Canvas canvas{canvasTop,        band, depth.data(), occupant.data(), coveredBy.data(), seenRoom.depth.data(),
                          &personColumns[person.index * kHeight]};
      drawParts(person.spheres, canvas, person);
      drawParts(person.cylinders, canvas, person);
      drawParts(person.capsules, canvas, person);
      drawParts(person.cuboids, canvas, person);
    }
    runLoop<PaintMaterials>(instructions, occupant.data(), kCanvasRows * kWidth, material.data());

    const int bandStart = band.first * kWidth;
    const int bandInCanvas = (band.first - canvasTop) * kWidth;
    const SensorView view{&depth[bandInCanvas], &material[bandInCanvas], &seenRoom.depth[bandStart],
                          seenRoom.multipath.empty() ? nullptr : &seenRoom.multipath[bandStart]};
    sensor.read(frame.id, band.first, band.last, view, &frame.depth[bandStart], source.data());
    // What the readings of the band's rows firstRow..lastRow show.
    const auto mapRows = [&](auto loop, int firstRow, int lastRow) {
      using Loop = decltype(loop);
      const int start = firstRow * kWidth, inBand = (firstRow - band.first) * kWidth;
      const ShownCounts counts = runLoop<Loop>(
          instructions, &frame.depth[start], &source[inBand], &occupant[bandInCanvas + inBand], &seenRoom.isFloor[start],
          &seenRoom.object[start], (lastRow - firstRow + 1) * kWidth, &shown[inBand], &frame.personIds[start],
          &frame.objectIds[start]);
      frame.floorPixels += counts.floor;
      frame.movedPixels += counts.moved;
    };
    const auto mapBand = [&](auto alone, auto withNeighbours) {
      if (!readsNeighbours) return mapRows(alone, band.first, band.last);
      const int inner = std::max(band.first, 1), innerLast = std::min(band.last, kHeight - 2);
      if (band.first < inner) mapRows(alone, band.first, band.first);
      mapRows(withNeighbours, inner, innerLast);
      if (band.last > innerLast) mapRows(alone, band.last, band.last);
    };
    if (scene.objects.empty()) {
      mapBand(MapReadings<false, false>{}, MapReadings<true, false>{});
    } else {
      mapBand(MapReadings<false, true>{}, MapReadings<true, true>{});
    }
    for (DrawnPerson* person : drawn) {
      const RowRange rows{std::max(person->top, band.first), std::min(person->bottom, band.last)};
      if (rows.first > rows.last) continue;
      runLoop<SumPerson>(instructions, &frame.personIds[bandStart], &frame.depth[bandStart], shown.data(),
                         &personColumns[person->index * kHeight], band.first, rows, person->id, person->visible);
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
      // A jittering edge shows the person at pixels beside those their body
      // covers, which belong to their silhouette too.
      truth.silhouettePixels = std::max(person.silhouette, truth.pixels);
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
  r.seeRoom(t);
  frame.id = frameId;
  frame.timestamp = timestamp;
  frame.floor = floorSeenBy(r.rig);
  frame.depth.resize(kPixels);
  frame.personIds.resize(kPixels);
  frame.objectIds.resize(kPixels);
  frame.floorPixels = 0;
  frame.movedPixels = 0;
  r.placePeople(t);
  const std::uint8_t sunNow = r.sunlightAt(t);
  for (int top = 0; top < kHeight; top += kBandRows) {
    r.renderBand({top, top + kBandRows - 1}, hideFloor, sunNow, frame);
  }
  r.collectTruth(frame);
}

Plane Renderer::floorPlane() const { return floorSeenBy(CameraRig(impl_->scene.camera)); }

InstructionSet Renderer::instructionSet() const { return impl_->instructions; }

}  // namespace crowdscope::simcam
