// Gesture recognition: the touch tracker, the one- and two-finger gestures and their events.
#include "engine/input/gestures.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/core/instance.h"
#include "engine/core/timing.h"
#include "engine/draw/display.h"
#include "engine/input/io_state.h"
#include "engine/input/virtual_keys.h"
#include "engine/io/builtins_os.h"
#include "engine/io/ds_core.h"
#include "engine/io/ds_map.h"
#include "engine/object/bounding_box.h"
#include "engine/object/event_passes.h"
#include "engine/object/event_types.h"
#include "engine/object/object_def.h"
#include "engine/script/dispatch.h"

namespace {

constexpr int32_t k_gesture = int32_t(EventType::Gesture);
constexpr int32_t k_devices = 10;
constexpr double k_pi = 3.14159265358979323846;
constexpr double k_degrees = 57.295776;

enum Kind : int32_t {
    k_Tap = 0, k_DoubleTap, k_DragStart, k_Dragging, k_DragEnd, k_Flick,
    k_PinchStart, k_PinchIn, k_PinchOut, k_PinchEnd, k_RotateStart, k_Rotating, k_RotateEnd,
};

GestureSettings g_settings;
int64_t (*g_clock)() = nullptr;
int32_t g_event_data = -1;
// -1 not looked yet, 0 no object has a gesture event, 1 some object has.
int32_t g_wanted = -1;
int32_t g_next_gesture_id = 0;
int32_t g_next_touch_id = 0;

float dpi_x() { return std::max(1.0f, Display_DpiX()); }
float dpi_y() { return std::max(1.0f, Display_DpiY()); }
double inches(double dx, double dy) { return std::hypot(dx / dpi_x(), dy / dpi_y()); }

// An angle brought into (-pi, pi].
double wrapped(double a)
{
    while (a <= -k_pi) a += 2 * k_pi;
    while (a > k_pi) a -= 2 * k_pi;
    return a;
}

// The angle of the vector from a to b: measured from the y axis, 2 pi minus it when dx < 0.
double angle_between(double ax, double ay, double bx, double by)
{
    const double dx = bx - ax, dy = by - ay;
    const double length = std::hypot(dx, dy);
    if (length <= 0) return 0;
    const double a = std::acos(std::clamp(dy / length, -1.0, 1.0));
    return dx < 0 ? 2 * k_pi - a : a;
}

// ---- touches ----

struct Sample {
    int64_t time = 0;
    int32_t x = 0, y = 0;
    float ix = 0, iy = 0;  // inches
    float vx = 0, vy = 0;  // inches per second from the previous sample
};

struct GestureTouch {
    static constexpr int32_t k_ring = 64;
    int32_t device = 0;
    int32_t id = 0;
    Sample start;
    Sample ring[k_ring];
    int32_t count = 0;   // samples held
    int32_t newest = -1; // ring index of the newest
    bool released = false;
    int64_t release_time = 0;

    void add(int64_t time, int32_t x, int32_t y)
    {
        Sample s;
        s.time = time;
        s.x = x;
        s.y = y;
        s.ix = float(x) / dpi_x();
        s.iy = float(y) / dpi_y();
        if (count > 0) {
            const Sample& p = ring[newest];
            const double dt = double(time - p.time) / 1e6;
            if (dt > 0) {
                s.vx = float((s.ix - p.ix) / dt);
                s.vy = float((s.iy - p.iy) / dt);
            }
        } else {
            start = s;
        }
        newest = (newest + 1) % k_ring;
        ring[newest] = s;
        count = std::min(count + 1, k_ring);
    }
    // The sample `back` steps before the newest (0 the newest).
    const Sample& back(int32_t steps) const { return ring[((newest - steps) % k_ring + k_ring) % k_ring]; }
};

std::vector<std::unique_ptr<GestureTouch>> g_touches;

GestureTouch* touch_by_id(int32_t id)
{
    for (auto& t : g_touches)
        if (t->id == id) return t.get();
    return nullptr;
}

int32_t device_x(int32_t d) { return IO_DeviceMouseX(d); }
int32_t device_y(int32_t d) { return IO_DeviceMouseY(d); }
bool held(int32_t d) { return IO_MouseButtonDown(1, d); }

void touch_tracker_update(int64_t now)
{
    g_touches.erase(std::remove_if(g_touches.begin(), g_touches.end(), [](const auto& t) { return t->released; }),
                    g_touches.end());
    for (auto& t : g_touches) {
        if (held(t->device)) {
            t->add(now, device_x(t->device), device_y(t->device));
        } else {
            t->released = true;
            t->release_time = now;
        }
    }
    for (int32_t d = 0; d < k_devices; ++d) {
        if (!held(d)) continue;
        if (std::any_of(g_touches.begin(), g_touches.end(), [d](const auto& t) { return t->device == d; })) continue;
        auto t = std::make_unique<GestureTouch>();
        t->device = d;
        t->id = g_next_touch_id++;
        t->add(now, device_x(d), device_y(d));
        g_touches.push_back(std::move(t));
    }
}

// ---- events ----

struct GestureEventRecord {
    int32_t kind = 0;
    int32_t map = -1;
    std::vector<int32_t> ids;
};
std::vector<GestureEventRecord> g_queue;

void free_queue()
{
    DsLock lock;
    for (GestureEventRecord& r : g_queue)
        if (r.map >= 0) DsMap_Destroy(r.map);
    g_queue.clear();
}

// A window point in room coordinates through a view, or the default conversion.
void to_room(int32_t view, int32_t x, int32_t y, int32_t* rx, int32_t* ry)
{
    if (view < 0 || !Window_PointToRoom(view, x, y, rx, ry)) Window_ToRoom(x, y, rx, ry);
}

void to_gui(int32_t x, int32_t y, float* gx, float* gy) { GuiTransform_Apply(float(x), float(y), gx, gy); }

struct Collect {
    float x, y;
    std::vector<int32_t>* ids;
};

// Adds the instances of objects with the local event of kind whose mask holds the room point.
void Gesture_CollectInstances(int32_t kind, int32_t view, int32_t x, int32_t y, std::vector<int32_t>* ids, bool fresh)
{
    if (fresh) ids->clear();
    int32_t rx = 0, ry = 0;
    to_room(view, x, y, &rx, &ry);
    Collect c{float(rx), float(ry), ids};
    Run_VisitEventInstances(
        k_gesture, kind,
        [](CInstance* inst, void* user) {
            Collect& c = *static_cast<Collect*>(user);
            if (std::find(c.ids->begin(), c.ids->end(), inst->m_id) != c.ids->end()) return;
            if (Instance_CollisionPoint(inst, c.x, c.y, true)) c.ids->push_back(inst->m_id);
        },
        &c);
}

void queue(int32_t kind, int32_t map, const std::vector<int32_t>& ids) { g_queue.push_back({kind, map, ids}); }

void Gestures_DispatchEvents()
{
    for (size_t i = 0; i < g_queue.size(); ++i) {
        const GestureEventRecord& r = g_queue[i];
        g_event_data = r.map;
        struct Local {
            const GestureEventRecord* r;
        } local{&r};
        Run_VisitEventInstances(
            k_gesture, r.kind,
            [](CInstance* inst, void* user) {
                const GestureEventRecord& rec = *static_cast<Local*>(user)->r;
                if (std::find(rec.ids.begin(), rec.ids.end(), inst->m_id) != rec.ids.end())
                    TryPerformEvent(inst, inst, k_gesture, rec.kind);
            },
            &local);
        Run_PerformEventOnAll(k_gesture, 64 + r.kind);
        g_event_data = -1;
    }
}

// ---- gestures ----

class CGesture;
std::vector<std::unique_ptr<CGesture>> g_gestures;

class CGesture {
public:
    virtual ~CGesture() = default;
    virtual void Update(int64_t now) = 0;
    virtual bool UsesDevice(int32_t device) const = 0;
    virtual bool UsesTouchId(int32_t id) const = 0;
    virtual int32_t TouchCount() const = 0;

    int32_t id = g_next_gesture_id++;
    int32_t type = -1;
    std::vector<int32_t> instances;
    int32_t state = -2;  // -2 new, 0 started, 1 and 2 in progress, -1 finished
    int64_t start_time = 0;
    int64_t last_update = 0;
};

void add_gesture(std::unique_ptr<CGesture> g) { g_gestures.push_back(std::move(g)); }

class CSingleFingerGesture : public CGesture {
public:
    bool UsesDevice(int32_t d) const override { return d == device; }
    bool UsesTouchId(int32_t) const override { return false; }
    int32_t TouchCount() const override { return 1; }

    // While the button is held: the previous position becomes the current one, the current one
    // is read, and the step's movement is their difference.
    void TrackPosition(int64_t)
    {
        if (view < 0 && !view_taken) {
            view = Window_ViewAtPoint(x, y);
            view_taken = true;
        }
        if (!held(device)) return;
        px = x;
        py = y;
        x = device_x(device);
        y = device_y(device);
        mx = x - px;
        my = y - py;
    }

    bool held_too_long_or_moved(int64_t now) const
    {
        return now - start_time > g_settings.drag_time || inches(mx, my) > g_settings.drag_distance;
    }

    // The 20 values of a one-finger event at (x, y) with its previous point (px, py).
    int32_t BuildEventMap(int32_t ex, int32_t ey, int32_t epx, int32_t epy, int64_t)
    {
        int32_t rx = 0, ry = 0, rpx = 0, rpy = 0, rsx = 0, rsy = 0;
        to_room(view, ex, ey, &rx, &ry);
        to_room(view, epx, epy, &rpx, &rpy);
        to_room(view, sx, sy, &rsx, &rsy);
        float gx = 0, gy = 0, gpx = 0, gpy = 0, gsx = 0, gsy = 0;
        to_gui(ex, ey, &gx, &gy);
        to_gui(epx, epy, &gpx, &gpy);
        to_gui(sx, sy, &gsx, &gsy);
        const int32_t map = DsMap_CreateFromPairs(0);
        const std::pair<const char*, double> values[] = {
            {"gesture", id},          {"touch", device},       {"posX", rx},           {"posY", ry},
            {"rawposX", ex},          {"rawposY", ey},         {"guiposX", gx},        {"guiposY", gy},
            {"diffX", rx - rpx},      {"diffY", ry - rpy},     {"rawdiffX", ex - epx}, {"rawdiffY", ey - epy},
            {"guidiffX", gx - gpx},   {"guidiffY", gy - gpy},  {"rawstartposX", sx},   {"rawstartposY", sy},
            {"guistartposX", gsx},    {"guistartposY", gsy},   {"viewstartposX", rsx}, {"viewstartposY", rsy},
        };
        for (const auto& [key, value] : values) DsMap_AddReal(map, key, value);
        return map;
    }

    // Starts a gesture of this device from a point.
    template <class G>
    G* start_from(int64_t now, int32_t from_x, int32_t from_y)
    {
        auto g = std::make_unique<G>();
        g->device = device;
        g->state = 0;
        g->start_time = now;
        g->last_update = now;
        g->x = g->px = g->sx = from_x;
        g->y = g->py = g->sy = from_y;
        G* made = g.get();
        add_gesture(std::move(g));
        return made;
    }

    int32_t device = 0;
    int32_t view = -1;
    bool view_taken = false;
    int32_t x = 0, y = 0, px = 0, py = 0, sx = 0, sy = 0, mx = 0, my = 0;
};

void queue_tap(CSingleFingerGesture& g, int32_t kind, int32_t tap_count, int64_t now, int32_t at_x, int32_t at_y,
               std::vector<int32_t>* ids)
{
    Gesture_CollectInstances(kind, g.view, at_x, at_y, ids, true);
    const int32_t map = g.BuildEventMap(at_x, at_y, g.px, g.py, now);
    if (kind == k_Tap) DsMap_AddReal(map, "tapcount", tap_count);
    queue(kind, map, *ids);
}

class CGestureDrag : public CSingleFingerGesture {
public:
    CGestureDrag() { type = 3; }
    void Update(int64_t now) override
    {
        TrackPosition(now);
        if (state == 0) {
            Gesture_CollectInstances(k_DragStart, view, sx, sy, &instances, true);
            for (int32_t k : {k_Dragging, k_DragEnd, k_Flick})
                Gesture_CollectInstances(k, view, sx, sy, &instances, false);
            queue(k_DragStart, BuildEventMap(sx, sy, sx, sy, now), instances);
            state = 1;
            return;
        }
        if (held(device)) {
            if (mx != 0 || my != 0) queue(k_Dragging, BuildEventMap(x, y, px, py, now), instances);
            return;
        }
        const double seconds = double(now - last_update) / 1e6;
        const double speed = seconds > 0 ? inches(x - px, y - py) / seconds : 0;
        const bool flick = speed > g_settings.flick_speed;
        const int32_t end = BuildEventMap(x, y, px, py, now);
        DsMap_AddReal(end, "isflick", flick ? 1 : 0);
        queue(k_DragEnd, end, instances);
        if (flick) {
            std::vector<int32_t> ids = instances;
            Gesture_CollectInstances(k_Flick, view, x, y, &ids, false);
            queue(k_Flick, BuildEventMap(x, y, px, py, now), ids);
        }
        state = -1;
    }
};

class CGestureDoubleTap : public CSingleFingerGesture {
public:
    CGestureDoubleTap() { type = 2; }
    void Update(int64_t now) override
    {
        TrackPosition(now);
        if (held(device)) {
            if (!held_too_long_or_moved(now)) return;
            if (!g_settings.tap_count) {
                start_from<CGestureDrag>(now, sx, sy);
                queue_tap(*this, k_Tap, 1, now, sx, sy, &instances);
            }
            state = -1;
            return;
        }
        queue_tap(*this, k_DoubleTap, 0, now, x, y, &instances);
        state = -1;
    }
    int32_t tap_count = 0;
};

class CGestureTap : public CSingleFingerGesture {
public:
    CGestureTap() { type = 1; }
    void Update(int64_t now) override
    {
        TrackPosition(now);
        if (g_settings.tap_count)
            counting(now);
        else
            single(now);
    }

private:
    bool near_start() const { return inches(x - sx, y - sy) < g_settings.double_tap_distance; }

    void counting(int64_t now)
    {
        if (state == 0) {
            tap_count = 1;
            queue_tap(*this, k_Tap, tap_count, now, x, y, &instances);
            start_time = now;
            state = 1;
            return;
        }
        if (state == 1) {
            if (now - start_time > g_settings.double_tap_time) {
                state = -1;
                return;
            }
            if (!held(device)) return;
            if (!near_start()) {
                state = -1;
                return;
            }
            state = 2;
            start_time = now;
            if (tap_count == 1) start_from<CGestureDoubleTap>(now, x, y);
            return;
        }
        // state 2: down again
        if (held(device)) {
            if (held_too_long_or_moved(now)) {
                start_from<CGestureDrag>(now, sx, sy);
                state = -1;
            }
            return;
        }
        ++tap_count;
        queue_tap(*this, k_Tap, tap_count, now, x, y, &instances);
        start_time = now;
        state = 1;
    }

    void single(int64_t now)
    {
        if (now - start_time > g_settings.double_tap_time) {
            queue_tap(*this, k_Tap, 1, now, x, y, &instances);
            state = -1;
            return;
        }
        if (!held(device)) return;
        if (near_start())
            start_from<CGestureDoubleTap>(now, x, y);
        else
            queue_tap(*this, k_Tap, 1, now, x, y, &instances);
        state = -1;
    }

    int32_t tap_count = 0;
};

class CGestureUnknown : public CSingleFingerGesture {
public:
    CGestureUnknown() { type = 0; }
    void Update(int64_t now) override
    {
        TrackPosition(now);
        if (held(device)) {
            if (!held_too_long_or_moved(now)) return;
            start_from<CGestureDrag>(now, sx, sy);
        } else {
            CGestureTap* tap = start_from<CGestureTap>(now, x, y);
            tap->sx = sx;
            tap->sy = sy;
        }
        state = -1;
    }
};

// Pinches and rotations follow two touches by id.
class CTwoFingerGesture : public CGesture {
public:
    bool UsesDevice(int32_t d) const override
    {
        const GestureTouch* a = touch_by_id(touch1);
        const GestureTouch* b = touch_by_id(touch2);
        return (a != nullptr && a->device == d) || (b != nullptr && b->device == d);
    }
    bool UsesTouchId(int32_t t) const override { return t == touch1 || t == touch2; }
    int32_t TouchCount() const override { return 2; }

    // Either touch gone or released.
    bool ended() const
    {
        const GestureTouch* a = touch_by_id(touch1);
        const GestureTouch* b = touch_by_id(touch2);
        return a == nullptr || b == nullptr || a->released || b->released || a->count == 0 || b->count == 0;
    }
    bool moved() const
    {
        for (int32_t t : {touch1, touch2}) {
            const GestureTouch* g = touch_by_id(t);
            if (g->count < 2) continue;
            if (g->back(0).x != g->back(1).x || g->back(0).y != g->back(1).y) return true;
        }
        return false;
    }

    // The shared keys: gesture, devices, and each touch's room, window and GUI position; then
    // the centre under its three names with the prefix (midpoint or pivot).
    int32_t BuildEventMap(const char* centre)
    {
        const int32_t map = DsMap_CreateFromPairs(0);
        const GestureTouch* touches[2] = {touch_by_id(touch1), touch_by_id(touch2)};
        DsMap_AddReal(map, "gesture", id);
        for (int32_t i = 0; i < 2; ++i) {
            const std::string n = std::to_string(i + 1);
            const GestureTouch* t = touches[i];
            const int32_t x = t && t->count ? t->back(0).x : 0, y = t && t->count ? t->back(0).y : 0;
            int32_t rx = 0, ry = 0;
            to_room(view, x, y, &rx, &ry);
            float gx = 0, gy = 0;
            to_gui(x, y, &gx, &gy);
            DsMap_AddReal(map, ("touch" + n).c_str(), t ? t->device : -1);
            DsMap_AddReal(map, ("posX" + n).c_str(), rx);
            DsMap_AddReal(map, ("posY" + n).c_str(), ry);
            DsMap_AddReal(map, ("rawposX" + n).c_str(), x);
            DsMap_AddReal(map, ("rawposY" + n).c_str(), y);
            DsMap_AddReal(map, ("guiposX" + n).c_str(), gx);
            DsMap_AddReal(map, ("guiposY" + n).c_str(), gy);
        }
        int32_t rx = 0, ry = 0;
        to_room(view, cx, cy, &rx, &ry);
        float gx = 0, gy = 0;
        to_gui(cx, cy, &gx, &gy);
        const std::string c = centre;
        DsMap_AddReal(map, (c + "X").c_str(), rx);
        DsMap_AddReal(map, (c + "Y").c_str(), ry);
        DsMap_AddReal(map, ("raw" + c + "X").c_str(), cx);
        DsMap_AddReal(map, ("raw" + c + "Y").c_str(), cy);
        DsMap_AddReal(map, ("gui" + c + "X").c_str(), gx);
        DsMap_AddReal(map, ("gui" + c + "Y").c_str(), gy);
        return map;
    }

    // The centre of the two touches (kept for the whole gesture) and the view under it.
    void take_centre()
    {
        const Sample& a = touch_by_id(touch1)->back(0);
        const Sample& b = touch_by_id(touch2)->back(0);
        cx = (a.x + b.x) / 2;
        cy = (a.y + b.y) / 2;
        view = Window_ViewAtPoint(cx, cy);
    }

    int32_t touch1 = -1, touch2 = -1;
    int32_t cx = 0, cy = 0;
    int32_t view = -1;
};

class CGesturePinch : public CTwoFingerGesture {
public:
    CGesturePinch() { type = 4; }
    void Update(int64_t) override
    {
        if (state == 0) {
            if (ended()) {
                state = -1;
                return;
            }
            take_centre();
            Gesture_CollectInstances(k_PinchIn, view, cx, cy, &instances, true);
            for (int32_t k : {k_PinchOut, k_PinchStart, k_PinchEnd})
                Gesture_CollectInstances(k, view, cx, cy, &instances, false);
            start_distance = last_distance = distance();
            queue_scales(k_PinchStart, 1, 1);
            state = 1;
            return;
        }
        if (ended()) {
            queue_scales(k_PinchEnd, 1, 1);
            state = -1;
            return;
        }
        if (!moved() || last_distance <= 0) return;
        const double d = distance();
        const double relative = d / last_distance;
        const double absolute = start_distance > 0 ? d / start_distance : 1;
        last_distance = d;
        if (relative > 1)
            queue_scales(k_PinchOut, relative, absolute);
        else if (relative < 1)
            queue_scales(k_PinchIn, relative, absolute);
    }

private:
    double distance() const
    {
        const Sample& a = touch_by_id(touch1)->back(0);
        const Sample& b = touch_by_id(touch2)->back(0);
        return std::hypot(double(b.ix) - a.ix, double(b.iy) - a.iy);
    }
    void queue_scales(int32_t kind, double relative, double absolute)
    {
        const int32_t map = BuildEventMap("midpoint");
        DsMap_AddReal(map, "relativescale", relative);
        DsMap_AddReal(map, "absolutescale", absolute);
        queue(kind, map, instances);
    }
    double start_distance = 0, last_distance = 0;
};

class CGestureRotate : public CTwoFingerGesture {
public:
    CGestureRotate() { type = 5; }
    void Update(int64_t) override
    {
        if (state == 0) {
            if (ended()) {
                state = -1;
                return;
            }
            take_centre();
            Gesture_CollectInstances(k_Rotating, view, cx, cy, &instances, true);
            for (int32_t k : {k_RotateStart, k_RotateEnd}) Gesture_CollectInstances(k, view, cx, cy, &instances, false);
            start_angle = last_angle = angle();
            queue_angles(k_RotateStart, 0, 0);
            state = 1;
            return;
        }
        if (ended()) {
            queue_angles(k_RotateEnd, 0, total * k_degrees);
            state = -1;
            return;
        }
        const double current = angle();
        if (current == last_angle) return;
        const double change = wrapped(current - last_angle);
        total += change;
        last_angle = current;
        queue_angles(k_Rotating, change * k_degrees, total * k_degrees);
    }

private:
    double angle() const
    {
        const Sample& a = touch_by_id(touch1)->back(0);
        const Sample& b = touch_by_id(touch2)->back(0);
        return angle_between(a.x, a.y, b.x, b.y);
    }
    void queue_angles(int32_t kind, double relative, double absolute)
    {
        const int32_t map = BuildEventMap("pivot");
        DsMap_AddReal(map, "relativeangle", relative);
        DsMap_AddReal(map, "absoluteangle", absolute);
        queue(kind, map, instances);
    }
    double start_angle = 0, last_angle = 0, total = 0;
};

// Whether a pair is taken: a gesture of the type uses both touches, or any two-finger
// gesture uses exactly one of them.
bool pair_taken(int32_t a, int32_t b, int32_t type)
{
    for (const auto& g : g_gestures) {
        if (g->TouchCount() != 2) continue;
        const bool ua = g->UsesTouchId(a), ub = g->UsesTouchId(b);
        if ((ua && ub && g->type == type) || (ua != ub)) return true;
    }
    return false;
}

template <class G>
void start_pair(int64_t now, int32_t a, int32_t b)
{
    auto g = std::make_unique<G>();
    g->touch1 = a;
    g->touch2 = b;
    g->state = 0;
    g->start_time = now;
    g->last_update = now;
    add_gesture(std::move(g));
}

void Gestures_DetectPinch(int64_t now)
{
    const double cT = std::cos(g_settings.pinch_angle_towards / k_degrees);
    const double cA = std::cos(g_settings.pinch_angle_away / k_degrees);
    const double cO = std::cos(k_GesturePinchOppositionAngle / k_degrees);
    for (size_t i = 0; i < g_touches.size(); ++i) {
        for (size_t j = i + 1; j < g_touches.size(); ++j) {
            const GestureTouch& A = *g_touches[i];
            const GestureTouch& B = *g_touches[j];
            if (A.released || B.released || A.count == 0 || B.count == 0) continue;
            if (pair_taken(A.id, B.id, 4)) continue;
            const Sample& a = A.back(0);
            const Sample& b = B.back(0);
            const double dax = a.ix - A.start.ix, day = a.iy - A.start.iy;
            const double dbx = b.ix - B.start.ix, dby = b.iy - B.start.iy;
            const double la = std::hypot(dax, day), lb = std::hypot(dbx, dby);
            if (!(la > g_settings.pinch_distance || lb > g_settings.pinch_distance)) continue;
            double dx = b.ix - a.ix, dy = b.iy - a.iy;
            const double ld = std::hypot(dx, dy);
            if (ld <= 0) continue;
            dx /= ld;
            dy /= ld;
            const bool a_moved = la >= 0.001, b_moved = lb >= 0.001;
            const double pa = a_moved ? (dax * dx + day * dy) / la : 0;
            const double pb = b_moved ? -(dbx * dx + dby * dy) / lb : 0;
            const bool a_along = a_moved && (pa > cT || pa < -cA);
            const bool b_along = b_moved && (pb > cT || pb < -cA);
            bool pinch = false;
            if (a_moved && b_moved)
                pinch = (dax * dbx + day * dby) / (la * lb) < -cO && (a_along || b_along);
            else
                pinch = a_along || b_along;
            if (pinch) start_pair<CGesturePinch>(now, A.id, B.id);
        }
    }
}

void Gestures_DetectRotate(int64_t now)
{
    const double limit = g_settings.rotate_angle / k_degrees;
    const int64_t oldest = now - g_settings.rotate_time;
    for (size_t i = 0; i < g_touches.size(); ++i) {
        for (size_t j = i + 1; j < g_touches.size(); ++j) {
            const GestureTouch& A = *g_touches[i];
            const GestureTouch& B = *g_touches[j];
            if (A.released || B.released || A.count == 0 || B.count == 0) continue;
            if (pair_taken(A.id, B.id, 5)) continue;
            int32_t ia = 0, ib = 0;
            double previous = angle_between(A.back(0).x, A.back(0).y, B.back(0).x, B.back(0).y);
            double total = 0;
            bool reached = false;
            for (;;) {
                const Sample& sa = A.back(ia);
                const Sample& sb = B.back(ib);
                if (sa.time < oldest && sb.time < oldest) {
                    reached = true;
                    break;
                }
                const bool move_a = sa.time >= sb.time, move_b = sb.time >= sa.time;
                if ((move_a && ia + 1 >= A.count) || (move_b && ib + 1 >= B.count)) break;
                if (move_a) ++ia;
                if (move_b) ++ib;
                const double current = angle_between(A.back(ia).x, A.back(ia).y, B.back(ib).x, B.back(ib).y);
                const double change = wrapped(current - previous);
                if (total != 0 && (total + change) * total < 0) break;
                total += change;
                previous = current;
            }
            if (reached && std::fabs(total) > limit) start_pair<CGestureRotate>(now, A.id, B.id);
        }
    }
}

bool any_gesture_event()
{
    for (int32_t s = 0; s <= 76; ++s) {
        if (s > 12 && s < 64) continue;
        const std::vector<int32_t>* objects = EventList_Get(k_gesture, s);
        if (objects != nullptr && !objects->empty()) return true;
    }
    return false;
}

} // namespace

GestureSettings& Gesture_Settings() { return g_settings; }

void Gestures_SetClock(int64_t (*now)()) { g_clock = now; }

int32_t Gestures_EventDataMap() { return g_event_data; }

void Gestures_Update()
{
    if (g_wanted < 0) g_wanted = any_gesture_event() ? 1 : 0;
    if (g_wanted == 0) return;
    free_queue();
    const int64_t now = g_clock ? g_clock() : Timing_NowMicros();
    touch_tracker_update(now);
    // Gestures started during the pass are updated in it too.
    for (size_t i = 0; i < g_gestures.size(); ++i) {
        CGesture* g = g_gestures[i].get();
        if (g->state == -1) continue;
        g->Update(now);
        g->last_update = now;
    }
    Gestures_DispatchEvents();
    g_gestures.erase(std::remove_if(g_gestures.begin(), g_gestures.end(), [](const auto& g) { return g->state == -1; }),
                     g_gestures.end());
    for (int32_t d = 0; d < k_devices; ++d) {
        if (!held(d)) continue;
        if (std::any_of(g_gestures.begin(), g_gestures.end(), [d](const auto& g) { return g->UsesDevice(d); })) continue;
        auto g = std::make_unique<CGestureUnknown>();
        g->device = d;
        g->state = 0;
        g->start_time = g->last_update = now;
        g->x = g->px = g->sx = device_x(d);
        g->y = g->py = g->sy = device_y(d);
        g_gestures.push_back(std::move(g));
    }
    Gestures_DetectPinch(now);
    Gestures_DetectRotate(now);
}

void Gestures_Free()
{
    free_queue();
    g_gestures.clear();
    g_touches.clear();
    g_wanted = -1;
    g_event_data = -1;
    // The next game starts from the default settings.
    g_settings = GestureSettings();
}
