// Collision and position queries: which instances a point, rectangle, ellipse or segment
// touches, what the calling instance would touch elsewhere, what lies at a point, distances
// and the snapping test. Targets here are plain numbers (-3 all, an object index, an instance
// id); the script adapters unpack references, arrays and tilemaps before calling in.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/object/bounding_box.h"

class CInstance;
class ObjectDef;
struct RValue;

// How a target is searched: not at all, by walking instance lists, or through the tree.
enum class QuerySource { Nothing, Lists, Tree };
// Collision_PrepareTree: decides, and puts the target's instances into the tree on first use.
QuerySource Collision_PrepareTree(int32_t target);

enum class QueryShape { Point, Rectangle, Ellipse, Line };

// One shape query. Each answers the first instance found, or null; with a result list every
// hit is appended there and the answer is null. prec asks for mask tests; notme leaves the
// caller out when it is an instance.
CInstance* Command_CollisionPoint(CInstance* self, float x, float y, int32_t target, bool prec, bool notme,
                                  std::vector<CInstance*>* out);
CInstance* Command_CollisionRectangle(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                      bool prec, bool notme, std::vector<CInstance*>* out);
CInstance* Command_CollisionLine(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, bool prec,
                                 bool notme, std::vector<CInstance*>* out);
// CInstance::CollisionEllipseQuery: circles and ellipses, given by their bounding box.
CInstance* Collision_EllipseQuery(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                  bool prec, bool notme, std::vector<CInstance*>* out);
// CInstance::InstancePlace: the caller moved to (x, y) against the target's instances.
CInstance* Instance_InstancePlace(CInstance* self, float x, float y, int32_t target, std::vector<CInstance*>* out);
// Whether the caller moved to (x, y) meets the tilemap (through the tilemap hooks).
bool Instance_TilemapPlace(CInstance* self, float x, float y, int32_t tilemap);
// Whether Command_CollisionPoint(self, x, y, target, prec, notme) with the target the instance's
// own id surely answers no at its first look at the instance's box, with nothing worked out before
// it: the box is up to date (the test would refresh one that is not, which refiles it) and the
// point lies outside it as the test compares them. The query's answer is then no and it changes
// nothing, so it need not be made. While the profiler runs, which counts the test, the answer is
// always false. Every card asks whether the pointer lies on it at every step, and most lie
// nowhere near it.
bool Collision_PointSurelyOff(const CInstance* inst, float x, float y);
// Instances whose shape holds the point (precise, nobody left out).
CInstance* Command_InstancePosition(float x, float y, int32_t target, std::vector<CInstance*>* out);

// CInstance::PlaceMeeting: whether InstancePlace finds anything (false, with the error, for a
// caller that is not an instance).
bool Instance_PlaceMeeting(CInstance* self, int32_t target, float x, float y);
// Whether the caller, moved to any place of the rectangle (x1, y1)-(x2, y2), might meet an
// instance of the target. A false answer is sure: no instance of the target has a box within
// reach of the caller's box swept over the rectangle, so Instance_PlaceMeeting is false at every
// place of it. A true answer only says the places must be tested one by one. It changes nothing
// that the place tests do not (the caller's box is computed at trial places and put back), so a
// mover can ask once for a whole path instead of once per pixel. True for a caller that is not
// an instance, so that the tests one by one raise their error.
bool Instance_PlaceSweepMayMeet(CInstance* self, float x1, float y1, float x2, float y2, int32_t target);
// The same for two targets at once (true when either might be met): the swept box is made once
// and, where both targets are searched in the tree, one search looks for both.
bool Instance_PlaceSweepMayMeetEither(CInstance* self, float x1, float y1, float x2, float y2, int32_t target,
                                     int32_t other_target);
// Instance_PlaceSweepMayMeetEither asked again and again, for one caller after another, while
// no instance of the two targets (object indices) moves, comes or goes: the pushes of a pile of
// cards. The targets are prepared and the tree flushed at every question exactly as that call
// does them; the targets' instances are found once, and each caller's swept box is first
// bounded from its box where it stands (up to date) rather than worked out at the corners:
// only a caller that comes within that bound of an instance is asked about the general way, so
// the answers are Instance_PlaceSweepMayMeetEither's. A target family that changed, an
// instance of it with a box out of date, a caller whose box is, and any other case the short
// way cannot answer go to Instance_PlaceSweepMayMeetEither itself.
class SweepProbe {
public:
    SweepProbe(int32_t target, int32_t other_target) : m_targets{target, other_target} {}
    bool MayMeet(CInstance* self, float x1, float y1, float x2, float y2);

private:
    bool keep();
    // Collision_PrepareTree(m_targets[i]), answered from the kept object where that changes
    // nothing.
    QuerySource prepared(int i);
    // Whether the sprite's shape collides by skeleton (the sprite table does not change under
    // a probe).
    bool skeleton_shape(int32_t sprite);
    bool m_shape_known = false;
    bool m_shape_skeleton = false;
    int32_t m_shape_sprite = -1;
    int32_t m_targets[2];
    bool m_kept = false;
    bool m_usable = false;
    // Each target's object and its family list as found (count, first and last node).
    ObjectDef* m_defs[2] = {nullptr, nullptr};
    int32_t m_counts[2] = {0, 0};
    const void* m_ends[2][2] = {};
    static constexpr int k_max_kept = 32;
    int m_kept_count = 0;
    CInstance* m_near[k_max_kept] = {};
};

// Place tests of one caller against two targets (object indices), asked again and again at
// places of one rectangle while nothing but the caller moves: a mover's walk, or its search for a
// gap beside a wall. Made once, it keeps the few instances of each target whose boxes come
// within reach of the caller's box swept over the rectangle, and each test then tries only
// those. A place outside the rectangle, a target whose instances could not be kept (a box out of
// date, a target searched another way since), the first place asked, and a caller that is not an
// instance are asked of Instance_PlaceMeeting itself. The tree is flushed before each test as
// Instance_PlaceMeeting flushes it, so a caller that moves between tests is filed anew at the
// same moments.
class PlaceProbe {
public:
    PlaceProbe(CInstance* self, float x1, float y1, float x2, float y2, int32_t target, int32_t other_target);
    // What Instance_PlaceMeeting(self, target, x, y) and then the same for other_target answer.
    void Meets(float x, float y, bool* first, bool* second);
    // Meets for places one after another (x then y for each), for as long as each is answered
    // from the kept instances' boxes alone with nothing changed since the last place asked:
    // Meets then answers from them too, and changes nothing. How many of the count places were
    // answered so, with their answers in first[i] and second[i]; the rest are for Meets. With
    // second_if_first_misses, the second target is asked only where the first is not met, and
    // second[i] is false where it is (a caller that asks whether either is met).
    int MeetsKept(const float* places, int count, bool* first, bool* second, bool second_if_first_misses = false) const;

private:
    struct Side {
        int32_t target = -4;
        QuerySource source = QuerySource::Nothing;
        bool usable = false;
        std::vector<CInstance*> near;
        // The shape of each instance kept, for the box test (nothing but the caller moves while
        // the probe is asked, and its instances keep their shapes).
        std::vector<BoxShape> shapes;
    };
    void keep_near();
    bool side_meets(const Side& side) const;
    // side_meets for the caller's box at the trial place given, without placing it there; false
    // in *decided when the place must be tried the general way.
    bool side_meets_box(const Side& side, const float box[4], bool* decided) const;
    // side_meets_box for each of count boxes (four edges each) whose state is k_BoxPending, the
    // kept instances tried one after another over all the boxes: a box met ends k_BoxMet, one
    // undecided k_BoxUndecided, and one nothing meets k_BoxNotMet.
    void side_meets_boxes(const Side& side, const float* boxes, int count, uint8_t* state) const;
    // Whether asking both targets how they are searched, and flushing the tree for them, would
    // change nothing and answer as at the last place asked: nothing filed or refiled since,
    // nothing waiting to be, and the families and modes as they were.
    bool unchanged_since_asked() const;
    void note_asked();
    CInstance* m_self;
    BoxShape m_self_shape;
    KeptBoxShape m_self_box;
    float m_rect[4];
    bool m_usable;
    bool m_kept = false;
    Side m_sides[2];
    struct Asked {
        bool valid = false;
        uint64_t tree = 0;
        bool all_instances = false;
        bool rollback = false;
        int32_t counts[2] = {0, 0};
    } m_asked;
    ObjectDef* m_defs[2] = {nullptr, nullptr};
};

// What place tests against the target could find in the rectangle (left, top, right, bottom),
// appended to out as numbers that compare equal while it stays the same: for each live instance
// of the target whose box touches the rectangle, or whose box is out of date wherever it lies,
// its id, the flags the tests look at, sprites, frame, place, scales and angle. A caller that keeps the
// result of a long search may keep it while this list comes out equal, its own instance unchanged.
void Collision_NearState(int32_t target, const float rect[4], std::vector<double>& out);

// True unless the caller moved to (x, y) touches an instance of the target.
bool Instance_PlaceEmpty(CInstance* self, float x, float y, int32_t target);
// True unless the caller moved to (x, y) touches a solid instance.
bool Instance_PlaceFree(CInstance* self, float x, float y);
bool Command_PositionEmpty(float x, float y);

// The smallest gap between the caller's box and the target's boxes; 1000000 when none.
float Instance_DistanceToObject(CInstance* self, CInstance* other, int32_t target);
double Instance_DistanceToPoint(CInstance* self, double x, double y);
bool Instance_PlaceSnapped(CInstance* self, double hsnap, double vsnap);
// The first instance (a reference) or tilemap of the target that the caller moved to (x, y)
// meets, else -4: the test of instance_place, for the motion code.
void Collision_PlaceFirst(RValue& result, CInstance* self, float x, float y, const RValue& target);

// Tilemap tests, installed by the tilemap code; unset entries miss.
struct CollisionTilemapHooks {
    bool (*point)(int32_t tilemap, float x, float y, bool prec) = nullptr;
    bool (*rectangle)(int32_t tilemap, float x1, float y1, float x2, float y2, bool prec) = nullptr;
    bool (*ellipse)(int32_t tilemap, float x1, float y1, float x2, float y2, bool prec) = nullptr;
    bool (*line)(int32_t tilemap, float x1, float y1, float x2, float y2, bool prec) = nullptr;
    bool (*instance)(int32_t tilemap, CInstance* inst, bool prec) = nullptr;
    // The position of the tilemap's layer element; false when it has no cell data.
    bool (*position)(int32_t tilemap, float* x, float* y) = nullptr;
};
CollisionTilemapHooks& Collision_TilemapHooks();

// The ds_list access the _list forms need (DsList_Get and appending); installed by the data
// structures. Without it every list is missing.
struct CollisionListHooks {
    void* (*get)(int32_t id) = nullptr;
    void (*add)(void* list, const RValue* value) = nullptr;
};
CollisionListHooks& Collision_ListHooks();

// A hit of a query: an instance, or a tilemap (inst null).
struct QueryHit {
    CInstance* inst;
    int32_t tilemap;
};
// Collision_AppendResults: the hits into the list in the order found, or by ascending squared
// distance from (x, y) when ordered; answers how many were added.
int32_t Collision_AppendResults(std::vector<QueryHit>& found, void* list, float x, float y, bool ordered);

// The rows of the game-function group: the place commands and distances (after the motion
// rows), then the collision and position queries (after paths and motion planning).
void Collision_SupplyPlaceBuiltins();
void Collision_SupplyQueryBuiltins();
