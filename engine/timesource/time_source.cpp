// Time sources: the class tree, configuration, ticking, firing and the three roots.
#include "engine/timesource/time_source.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <memory>
#include <unordered_map>

#include "engine/core/console.h"
#include "engine/core/errors.h"
#include "engine/core/exception.h"
#include "engine/core/gc.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/write_barrier.h"
#include "engine/script/calls.h"

namespace {

// Keeps a callback's method object alive while a source refers to it.
class TSCallback_GCProxy : public QJObjectBase {
public:
    explicit TSCallback_GCProxy(QJObjectBase* method) : QJObjectBase(0, uint32_t(RValueKind::Unset)), m_method(method)
    {
        m_kind = int32_t(ObjectKind::Container);
        Register();
        GC_WriteBarrier(this, method);
        AddToGlobalContainer(this);
    }
    bool Mark(uint32_t* bitmap, int32_t bit_count) override
    {
        if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
        if (m_method != nullptr) GC_QueueForScan(m_method, false);
        return true;
    }
    void Free(int flag) override
    {
        PreFree();
        FreeMembers(flag, nullptr);
        DeleteThis(1);
    }
    void FreeDeferred(int flag, GCDeferredLists* lists) override
    {
        FreeMembers(flag, lists);
        DeleteThis(1);
    }

    QJObjectBase* m_method;
};

constexpr int64_t k_max_period = 9223372036854774784LL;  // the largest double below 2^63

int32_t g_next_id = 3;
// The id map: roots 0 and 1 and every script-made source (not the call_later root or its
// sources).
std::unordered_map<int32_t, CTimeSource*>& id_map()
{
    static std::unordered_map<int32_t, CTimeSource*> map;
    return map;
}
// The first script error a callback threw during the walk, thrown on when the walk is done.
std::exception_ptr g_callback_error;

int64_t saturating_add(int64_t a, int64_t b)
{
    int64_t sum;
    if (__builtin_add_overflow(a, b, &sum)) return b > 0 ? INT64_MAX : INT64_MIN;
    return sum;
}

bool forget_in_map(int32_t id, const CTimeSource* source)
{
    auto it = id_map().find(id);
    if (it == id_map().end() || it->second != source) return false;
    id_map().erase(it);
    return true;
}

CConfigurableTimeSource* configurable(CTimeSource* source) { return static_cast<CConfigurableTimeSource*>(source); }

}  // namespace

// ---- CTimeSource ----

CTimeSource::CTimeSource(int32_t id, TimeSourceKind kind) : m_kind(kind), m_id(id) {}

CTimeSource::~CTimeSource()
{
    std::vector<CTimeSource*> children;
    children.swap(m_children);
    for (CTimeSource* c : children) delete c;
}

void CTimeSource::RemoveChild(CTimeSource* source)
{
    if (source != this) {
        DestroyChild(source);
        return;
    }
    std::vector<CTimeSource*> children;
    children.swap(m_children);
    for (CTimeSource* c : children) delete c;
}

CTimeSource* CTimeSource::FindRunning()
{
    for (CTimeSource* c : m_children)
        if (CTimeSource* found = c->FindRunning()) return found;
    return nullptr;
}

void CTimeSource::MarkForDestruction(bool recursive)
{
    if (!recursive) return;
    for (CTimeSource* c : m_children) c->MarkForDestruction(true);
}

void CTimeSource::TickChildren()
{
    for (CTimeSource* c : m_children) c->Tick(m_pending);
    m_pending = 0;
}

void CTimeSource::DestroyChild(CTimeSource* source)
{
    auto it = std::find(m_children.begin(), m_children.end(), source);
    if (it == m_children.end()) return;
    m_children.erase(it);
    delete source;
}

CTimeSource* CTimeSource::ChildById(int32_t id) const
{
    auto it = std::lower_bound(m_children.begin(), m_children.end(), id,
                               [](const CTimeSource* c, int32_t wanted) { return c->m_id < wanted; });
    return it != m_children.end() && (*it)->m_id == id ? *it : nullptr;
}

CTimeSource* CTimeSource::FindById(int32_t id)
{
    if (m_id == id) return this;
    for (CTimeSource* c : m_children)
        if (CTimeSource* found = c->FindById(id)) return found;
    return nullptr;
}

void CTimeSource::TickTree()
{
    // The walk goes by id: a callback may delete a sibling, and its memory may be reused by a
    // source made in the same callback.
    std::vector<int32_t> ids;
    ids.reserve(m_children.size());
    for (const CTimeSource* c : m_children) ids.push_back(c->m_id);
    for (int32_t id : ids) {
        CTimeSource* child = ChildById(id);
        if (child == nullptr) continue;
        CConfigurableTimeSource* source = configurable(child);
        if (source->m_marked) {
            DestroyChild(source);
            continue;
        }
        if (source->IsDue()) source->Fire();
        // A running source is only ever marked, never deleted, so the child is still here;
        // ask again all the same rather than trust a pointer across a callback.
        if ((child = ChildById(id)) == nullptr) continue;
        child->TickTree();
        if ((child = ChildById(id)) != nullptr && configurable(child)->m_marked) DestroyChild(child);
    }
}

CConfigurableTimeSource* CTimeSource::CreateConfigurable(double period, int32_t units, const RValue& callback,
                                                         const RValue* args, int64_t repetitions, int32_t expiry)
{
    auto source = std::make_unique<CConfigurableTimeSource>(this, TimeSourceKind::Configurable);
    source->Configure(period, units, callback, args, repetitions, expiry);
    m_children.push_back(source.get());
    return source.release();
}

CConfigurableTimeSource* CTimeSource::CreateSelfDestructing(double period, int32_t units, const RValue& callback,
                                                            bool loop)
{
    auto source = std::make_unique<CConfigurableTimeSource>(this, TimeSourceKind::SelfDestructing);
    source->Configure(period, units, callback, nullptr, loop ? -1 : 1, int32_t(TimeSourceExpiry::After));
    source->m_state = TimeSourceState::Active;
    m_children.push_back(source.get());
    return source.release();
}

// ---- CStatefulTimeSource ----

CStatefulTimeSource::CStatefulTimeSource(int32_t id, TimeSourceKind kind) : CTimeSource(id, kind) {}

void CStatefulTimeSource::Start()
{
    m_state = TimeSourceState::Active;
    for (CTimeSource* c : m_children) configurable(c)->SetStateRecursive(TimeSourceState::Active);
}

void CStatefulTimeSource::Pause()
{
    if (m_state == TimeSourceState::Active) m_state = TimeSourceState::Paused;
    for (CTimeSource* c : m_children) configurable(c)->Pause();
}

void CStatefulTimeSource::Resume()
{
    if (m_state == TimeSourceState::Paused) m_state = TimeSourceState::Active;
    for (CTimeSource* c : m_children) configurable(c)->Resume();
}

void CStatefulTimeSource::SetStateRecursive(TimeSourceState state)
{
    m_state = state;
    for (CTimeSource* c : m_children) configurable(c)->SetStateRecursive(state);
}

// ---- CConfigurableTimeSource ----

CConfigurableTimeSource::CConfigurableTimeSource(CTimeSource* parent, TimeSourceKind kind)
    : CStatefulTimeSource(g_next_id++, kind), m_parent(parent)
{
    value_init_unset(&m_callback);
    m_callback.flags = 0;
}

CConfigurableTimeSource::~CConfigurableTimeSource()
{
    ReleaseCallback();
    ReleaseArgs();
    m_parent = nullptr;
    forget_in_map(m_id, this);
}

void CConfigurableTimeSource::ReleaseCallback()
{
    if (m_callback_keeper != nullptr) GC_UnregisterObject(m_callback_keeper);
    m_callback_keeper = nullptr;
    free_value(&m_callback);
    value_init_unset(&m_callback);
}

void CConfigurableTimeSource::ReleaseArgs()
{
    if (m_args != nullptr) GC_UnregisterObject(m_args->m_proxy);
    m_args = nullptr;
}

void CConfigurableTimeSource::Tick(int64_t delta)
{
    m_pending = delta;
    m_last_delta = delta;
    if (m_state == TimeSourceState::Active) {
        // A source with invalid units (kept when its error was not thrown) never advances.
        if (m_units == int32_t(TimeSourceUnits::Seconds)) m_elapsed = saturating_add(m_elapsed, delta);
        else if (m_units == int32_t(TimeSourceUnits::Frames)) m_elapsed = saturating_add(m_elapsed, 1);
    }
    for (CTimeSource* c : m_children) c->Tick(delta);
    m_pending = 0;
}

CTimeSource* CConfigurableTimeSource::FindRunning()
{
    if (m_running) return this;
    return CTimeSource::FindRunning();
}

void CConfigurableTimeSource::MarkForDestruction(bool recursive)
{
    m_marked = true;
    CTimeSource::MarkForDestruction(recursive);
}

void CConfigurableTimeSource::Start()
{
    if (m_remaining == 0) {
        m_remaining = m_repetitions;
        m_elapsed = 0;
    }
    CStatefulTimeSource::Start();
}

void CConfigurableTimeSource::Stop()
{
    if (m_state != TimeSourceState::Inactive && m_remaining != 0) {
        m_state = TimeSourceState::Stopped;
        m_elapsed = 0;
    }
    for (CTimeSource* c : m_children) configurable(c)->Stop();
}

void CConfigurableTimeSource::Reset()
{
    SetStateRecursive(TimeSourceState::Inactive);
    m_remaining = m_repetitions;
    m_elapsed = 0;
    m_completed = 0;
}

void CConfigurableTimeSource::Configure(double period, int32_t units, const RValue& callback, const RValue* args,
                                        int64_t repetitions, int32_t expiry)
{
    const bool seconds = units == int32_t(TimeSourceUnits::Seconds);
    const bool frames = units == int32_t(TimeSourceUnits::Frames);
    if (!seconds && !frames) RaiseError("Illegal time source unit type: %d", units);
    TConsole& console = DebugConsole();
    if (seconds && period < 1e-6) {
        console.Output("Warning: Second-based time source period was too low and will be clipped (min: 1e-6).\n");
    } else if (frames && period < 1.0) {
        console.Output("Warning: Frame-based time source period was too low and will be clipped (min: 1).\n");
    } else if (frames && period != std::trunc(period)) {
        console.Output("Warning: Non-integral period for a frame-based time source will be converted to an integer.\n");
    } else if (!seconds && !frames) {
        console.Output("Error: Time source units were invalid and so the period could not be validated.\n");
        RaiseError("Illegal time source unit type: %d", units);
    }
    if (!IsMethodOrFunction(&callback)) RaiseError("Time source callback must be a method or function");
    if (args != nullptr && (!args->Is(RValueKind::Array) || args->arr == nullptr ||
                            (args->arr->m_length > 0 && args->arr->m_items == nullptr)))
        RaiseError("Time source callback arguments must be an array");
    if (repetitions == 0 || repetitions < -1) RaiseError("Illegal time source repetition value: %lld", (long long)repetitions);
    if (expiry != int32_t(TimeSourceExpiry::Nearest) && expiry != int32_t(TimeSourceExpiry::After))
        RaiseError("Illegal time source expiry type: %d", expiry);

    // The period in its unit: at least 1 us (or 1 frame), at most the largest double below
    // 2^63, truncated. A period that is not a number is taken as the minimum.
    const double minimum = seconds ? 1e-6 : 1.0;
    double p = period >= minimum ? period : minimum;
    if (seconds) p *= 1000000.0;
    m_period = p > double(k_max_period) ? k_max_period : int64_t(p);
    if (m_period < 1) m_period = 1;
    m_units = units;
    m_repetitions = repetitions;
    m_expiry = expiry;

    ReleaseCallback();
    if (callback.Is(RValueKind::Object) && callback.obj != nullptr) {
        m_callback_keeper = new TSCallback_GCProxy(callback.obj);
        value_from_object(&m_callback, callback.obj);
    } else {
        value_copy_construct(&m_callback, &callback);
    }
    m_callback.flags = 0;

    ReleaseArgs();
    if (args != nullptr && args->Is(RValueKind::Array) && args->arr != nullptr) {
        const RefArray* source = args->arr;
        RefArray* copy = RefArray_Create();
        const int32_t n = source->m_items != nullptr ? source->m_length : 0;
        if (n > 0) RefArray_EnsureLength(copy, n);
        PushWriteBarrierOwner(copy->m_proxy);
        for (int32_t i = 0; i < n; ++i) value_copy_construct(&copy->m_items[i], &source->m_items[i]);
        PopWriteBarrierOwners(1);
        AddToGlobalContainer(copy->m_proxy);
        m_args = copy;
    }

    SetStateRecursive(TimeSourceState::Inactive);
    m_elapsed = 0;
    m_remaining = repetitions;
    m_completed = 0;
}

bool CConfigurableTimeSource::IsDue() const
{
    if (m_state != TimeSourceState::Active) return false;
    if (m_elapsed >= m_period) return true;
    if (m_units != int32_t(TimeSourceUnits::Seconds) || m_expiry != int32_t(TimeSourceExpiry::Nearest)) return false;
    // Due early when the moment is nearer to this tick than to the next: r <= d and r < d - r.
    const __int128 r = __int128(m_period) - m_elapsed;
    const __int128 d = m_last_delta;
    return r <= d && r < d - r;
}

void CConfigurableTimeSource::Fire()
{
    ++m_completed;
    if (m_remaining > 0) --m_remaining;
    if (m_remaining != 0) {
        // An early firing owes the difference to the next cycle; an overshoot carries over,
        // whole extra periods are dropped.
        if (m_elapsed < m_period) m_elapsed -= m_period;
        else m_elapsed %= m_period;
    } else {
        m_elapsed = m_period;
        if (m_kind == TimeSourceKind::SelfDestructing) m_marked = true;
        else m_state = TimeSourceState::Stopped;
    }

    // The callback and the argument pointers are taken for this call: the callback may
    // reconfigure its own source.
    RValue callback;
    value_copy_construct(&callback, &m_callback);
    callback.flags = 0;
    std::vector<RValue*> argv;
    if (m_args != nullptr)
        for (int32_t i = 0; i < m_args->m_length; ++i) argv.push_back(&m_args->m_items[i]);
    struct Running {
        CConfigurableTimeSource* source;
        RValue* callback;
        ~Running()
        {
            source->m_running = false;
            free_value(callback);
        }
    } running{this, &callback};
    m_running = true;
    RValue result;
    value_from_undefined(&result);
    result.flags = 0;
    auto* global = reinterpret_cast<CInstance*>(g_GlobalObject);
    try {
        CallMethodValue(global, global, result, int32_t(argv.size()), callback, argv.data());
    } catch (const QJKNLException&) {
        if (!g_callback_error) g_callback_error = std::current_exception();
    }
    free_value(&result);
}

double CConfigurableTimeSource::PeriodInUnits() const
{
    return m_units == int32_t(TimeSourceUnits::Seconds) ? double(m_period) / 1000000.0 : double(m_period);
}

double CConfigurableTimeSource::TimeRemainingInUnits() const
{
    __int128 left = __int128(m_period) - m_elapsed;
    if (left < 0) left = 0;
    const double value = double(left);
    return m_units == int32_t(TimeSourceUnits::Seconds) ? value / 1000000.0 : value;
}

// ---- roots, map, ticks ----

namespace {

struct Roots {
    CTimeSource real{k_TimeSourceRealTimeRoot, TimeSourceKind::Stateless};
    CStatefulTimeSource frame{k_TimeSourceFrameTimeRoot, TimeSourceKind::Stateful};
    CTimeSource call_later{k_TimeSourceCallLaterRoot, TimeSourceKind::Stateless};
    Roots()
    {
        frame.m_state = TimeSourceState::Active;
        id_map() = {{k_TimeSourceRealTimeRoot, &real}, {k_TimeSourceFrameTimeRoot, &frame}};
    }
};

Roots& roots()
{
    static Roots r;
    return r;
}

}  // namespace

CTimeSource& TimeSource_RealTimeRoot() { return roots().real; }
CStatefulTimeSource& TimeSource_FrameTimeRoot() { return roots().frame; }
CTimeSource& TimeSource_CallLaterRoot() { return roots().call_later; }

CTimeSource* TimeSourceMap_Find(int32_t id)
{
    roots();
    auto it = id_map().find(id);
    return it != id_map().end() ? it->second : nullptr;
}

void TimeSourceMap_Register(CTimeSource* source) { id_map()[source->m_id] = source; }

void TimeSourceMap_UnregisterTree(int32_t id)
{
    CTimeSource* source = TimeSourceMap_Find(id);
    if (source == nullptr) return;
    for (CTimeSource* c : source->m_children) TimeSourceMap_UnregisterTree(c->m_id);
    id_map().erase(id);
}

void TimeSources_FeedRealTime(int64_t elapsed)
{
    Roots& r = roots();
    r.real.Tick(elapsed);
    r.call_later.Tick(elapsed);
}

void Run_TickTimeSources(int64_t frame_delta)
{
    Roots& r = roots();
    r.real.TickChildren();
    r.call_later.TickChildren();
    r.frame.Tick(frame_delta);
    r.frame.TickChildren();
    g_callback_error = nullptr;
    r.real.TickTree();
    r.call_later.TickTree();
    r.frame.TickTree();
    if (g_callback_error) {
        std::exception_ptr error = g_callback_error;
        g_callback_error = nullptr;
        std::rethrow_exception(error);
    }
}

void TimeSources_Reset()
{
    Roots& r = roots();
    for (CTimeSource* root : {&r.real, static_cast<CTimeSource*>(&r.frame), &r.call_later}) {
        root->RemoveChild(root);
        root->m_pending = 0;
    }
    r.frame.m_state = TimeSourceState::Active;
    id_map() = {{k_TimeSourceRealTimeRoot, &r.real}, {k_TimeSourceFrameTimeRoot, &r.frame}};
    g_next_id = k_TimeSourceCallLaterRoot + 1;
    g_callback_error = nullptr;
}

int32_t TimeSources_Count()
{
    int32_t count = int32_t(roots().call_later.m_children.size());
    for (const auto& [id, source] : id_map())
        if (source->IsConfigurable()) ++count;
    return count;
}
