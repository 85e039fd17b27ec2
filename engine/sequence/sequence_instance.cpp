// Sequence instances: the instance object, the instance table, the stack of objects under
// evaluation, the loop modes, pause and play, and the per-step update of a room's sequence
// elements.
#include "engine/sequence/sequence_instance.h"

#include <cmath>

#include "engine/audio/interface/audio_interface.h"
#include "engine/audio/interface/audio_interface_objects.h"
#include "engine/core/gc.h"
#include "engine/core/object_services.h"
#include "engine/core/write_barrier.h"
#include "engine/layer/layer_manager.h"
#include "engine/layer/layer_world.h"
#include "engine/particle/particle.h"
#include "engine/runner/room.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/sequence/eval_node.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/sequence/sequence_track.h"
#include "engine/sprite/sprite_table.h"

// ---- the evaluation stack ----

namespace {
std::vector<const void*> g_eval_stack;
}  // namespace

void SeqEvalStack_Push(const void* object) { g_eval_stack.push_back(object); }
void SeqEvalStack_Pop()
{
    if (!g_eval_stack.empty()) g_eval_stack.pop_back();
}
TrackPath SeqEvalStack_Snapshot()
{
    TrackPath path;
    path.reserve(g_eval_stack.size());
    for (const void* p : g_eval_stack) path.push_back(uint64_t(reinterpret_cast<uintptr_t>(p)));
    return path;
}
int32_t SeqEvalStack_Depth() { return int32_t(g_eval_stack.size()); }
void SeqEvalStack_Reset() { g_eval_stack.clear(); }

// ---- loop modes ----

void Sequence_ApplyLoopMode(const CSequence* sequence, float& head, float& direction, bool& endReached, bool& wrapped)
{
    if (sequence == nullptr) return;
    endReached = false;
    const float L = sequence->m_length;
    switch (sequence->m_loopmode) {
    case 0:
        if (head <= 0.0f) {
            head = 0.0f;
            if (direction < 0.0f) endReached = wrapped = true;
        } else if (head >= L) {
            head = L;
            if (direction > 0.0f) endReached = wrapped = true;
        }
        break;
    case 1:
        if (head < 0.0f || head >= L) {
            wrapped = true;
            head = FloatWrap(head, L);
        }
        break;
    case 2:
        if (head < 0.0f || head >= L) {
            if (head < 0.0f) head = -head;
            const float r = FloatWrap(head, L);
            const int64_t n = L > 0.0f ? int64_t(head / L) : 0;
            if (n % 2 != 0) {
                head = L - r;
                direction = -1.0f;
            } else {
                head = r;
                direction = 1.0f;
            }
            wrapped = true;
        }
        break;
    default: break;
    }
}

float Sequence_LoopPosition(const CSequence* sequence, float h, int32_t* reflected)
{
    if (reflected != nullptr) *reflected = 0;
    if (sequence == nullptr) return h;
    const float L = sequence->m_length;
    switch (sequence->m_loopmode) {
    case 0: return h <= 0.0f ? 0.0f : std::min(L, h);
    case 1: return (h < 0.0f || h >= L) ? FloatWrap(h, L) : h;
    case 2:
        if (h < 0.0f || h >= L) {
            h = std::fabs(h);
            const int64_t n = L > 0.0f ? int64_t(h / L) : 0;
            h = FloatWrap(h, L);
            if (n % 2 != 0) h = L - h;
            if (reflected != nullptr) *reflected = n % 2 != 0 ? -1 : 1;
        }
        return h;
    default: return h;
    }
}

double Sequence_GameFps() { return Services().game_fps != nullptr ? Services().game_fps() : 30.0; }

namespace {
double (*g_measured_fps)() = nullptr;
}  // namespace
void Sequence_SetMeasuredFpsSource(double (*source)()) { g_measured_fps = source; }
double (*Sequence_MeasuredFpsSource())() { return g_measured_fps; }
double Sequence_MeasuredFps()
{
    if (g_measured_fps != nullptr) return g_measured_fps();
    return GlobalVar_Hooks().fps != nullptr ? double(GlobalVar_Hooks().fps()) : Sequence_GameFps();
}

// ---- the instance object ----

CSequenceInstance::CSequenceInstance()
{
    m_kind = int32_t(SequenceObjectKind::SequenceInstance);
    SequenceInstance_InitProperties(this);
}

CSequenceInstance::~CSequenceInstance() = default;

CSequence* CSequenceInstance::Sequence() const { return SequenceManager::GetSequence(sequence); }

bool CSequenceInstance::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    if (CSequence* s = Sequence()) GC_QueueForScan(s, false);
    if (activeTracks != nullptr) GC_QueueForScan(activeTracks, false);
    for (auto& slot : trackInstances.Slots()) {
        if (slot.hash == 0 || slot.value.instanceId < 0) continue;
        if (CInstance* inst = Sequence_FindInstance(slot.value.instanceId))
            GC_QueueForScan(reinterpret_cast<QJObjectBase*>(inst), false);
    }
    return true;
}

void CSequenceInstance::PreFree()
{
    for (auto& slot : audioSounds.Slots()) {
        if (slot.hash == 0) continue;
        AudioInterface_StopSound(slot.value.sound);
        if (AudioInterface_EmitterExists(slot.value.emitter)) AudioInterface_FreeEmitter(slot.value.emitter);
    }
    audioSounds.Reset(8);
    CSequenceBaseClass::PreFree();
}

void CSequenceInstance::Pause()
{
    if (paused) return;
    paused = true;
    for (auto& slot : audioSounds.Slots())
        if (slot.hash != 0 && slot.value.sound != -1 && !AudioInterface_IsPaused(slot.value.sound))
            AudioInterface_PauseSound(slot.value.sound);
    SetTrackInstancesControlled(false);
}

void CSequenceInstance::Play()
{
    if (!paused) return;
    paused = false;
    for (auto& slot : audioSounds.Slots())
        if (slot.hash != 0 && slot.value.sound != -1 && AudioInterface_IsPaused(slot.value.sound))
            AudioInterface_ResumeSound(slot.value.sound);
}

// ---- the instance table ----

namespace {
std::vector<CSequenceInstance*> g_instances;
int32_t g_instance_count = 0;
}  // namespace

CSequenceInstance* SequenceManager::CreateInstance()
{
    auto* instance = new CSequenceInstance();
    if (g_instance_count == int32_t(g_instances.size()))
        g_instances.resize(g_instances.empty() ? 1 : g_instances.size() * 2, nullptr);
    for (size_t i = 0; i < g_instances.size(); ++i) {
        if (g_instances[i] != nullptr) continue;
        g_instances[i] = instance;
        instance->index = int32_t(i);
        ++g_instance_count;
        AddToGlobalContainer(instance);
        return instance;
    }
    // Not reached while the count is kept; the object is left to the collector.
    return nullptr;
}

CSequenceInstance* SequenceManager::GetInstance(int32_t index)
{
    if (index < 0 || size_t(index) >= g_instances.size()) return nullptr;
    return g_instances[size_t(index)];
}

int32_t SequenceManager::InstanceCount() { return g_instance_count; }

void SequenceManager::DestroyInstance(CSequenceInstance* instance)
{
    if (instance == nullptr) return;
    instance->ReleaseTrackInstances();
    for (auto& slot : instance->audioSounds.Slots()) {
        if (slot.hash == 0 || !AudioInterface_EmitterExists(slot.value.emitter)) continue;
        AudioInterface_StopSound(slot.value.sound);
        AudioInterface_FreeEmitter(slot.value.emitter);
        slot.value.sound = slot.value.emitter = -1;
    }
    for (const auto& slot : instance->trackParticleSystems.Slots())
        if (slot.hash != 0 && slot.value != -1) ParticleSystem_Destroy(slot.value);
    instance->trackParticleSystems.InitSlots(8);
    instance->trackParticleKeys.InitSlots(8);
    for (CSequenceInstance*& s : g_instances) {
        if (s != instance) continue;
        s = nullptr;
        --g_instance_count;
        GC_UnregisterObject(instance);
        break;
    }
}

void SequenceInstances_FreeAll()
{
    for (CSequenceInstance*& s : g_instances) {
        if (s == nullptr) continue;
        GC_UnregisterObject(s);
        s = nullptr;
    }
    std::vector<CSequenceInstance*>().swap(g_instances);
    g_instance_count = 0;
}

// ---- the world around ----

CRoom* Sequence_CurrentRoom() { return Layer_CurrentRoom(); }
CInstance* Sequence_FindInstance(int32_t id) { return Layer_FindInstance(id); }

CLayerSequenceElement* Sequence_ElementOf(CRoom* room, int32_t element_id)
{
    if (room == nullptr) return nullptr;
    CLayerElement* e = CLayerManager::GetElementFromID(room, element_id);
    return e != nullptr && e->type == LayerElementKind::Sequence ? static_cast<CLayerSequenceElement*>(e) : nullptr;
}

// ---- the update ----

void SequenceManager::UpdateAll(CRoom* room)
{
    if (room == nullptr) return;
    SeqEvalStack_Reset();
    SequenceEvents_ResetPending();
    // The list may change under an event function; walk a copy.
    const std::vector<int32_t> ids = room->sequence_element_ids;
    for (int32_t id : ids)
        if (CLayerSequenceElement* e = Sequence_ElementOf(room, id)) UpdateInstance(e, false);
    SequenceEvents_Dispatch();
    SequenceEvents_RunMoments();
}

namespace {

// The placement of an element's sequence canvas: origin out, scale, rotate, then move to the
// element's (and its layer's) position.
gfx::Matrix element_transform(const CSequence* s, const CLayerSequenceElement* e)
{
    const float lx = e->layer != nullptr ? e->layer->xoffset : 0.0f;
    const float ly = e->layer != nullptr ? e->layer->yoffset : 0.0f;
    if (s->m_xorigin == 0 && s->m_yorigin == 0 && e->x == 0 && e->y == 0 && e->image_angle == 0 && lx == 0 &&
        ly == 0 && e->image_xscale == 1 && e->image_yscale == 1)
        return gfx::Matrix_Identity();
    gfx::Matrix m = gfx::Matrix_Identity();
    m.m[12] = -s->m_xorigin;
    m.m[13] = -s->m_yorigin;
    gfx::Matrix scale = gfx::Matrix_Identity();
    scale.m[0] = e->image_xscale;
    scale.m[5] = e->image_yscale;
    gfx::Matrix t;
    gfx::Matrix_Multiply(&t, m, scale);
    gfx::Matrix rot;
    gfx::Matrix_BuildRotationZ(&rot, e->image_angle);
    gfx::Matrix u;
    gfx::Matrix_Multiply(&u, t, rot);
    gfx::Matrix move = gfx::Matrix_Identity();
    move.m[12] = e->x + lx;
    move.m[13] = e->y + ly;
    gfx::Matrix_Multiply(&t, u, move);
    return t;
}

}  // namespace

void SequenceManager::UpdateInstance(CLayerSequenceElement* element, bool drawing)
{
    if (element == nullptr) return;
    CSequenceInstance* inst = GetInstance(element->sequenceInstance);
    if (inst == nullptr) return;
    if (element->changedProperties == 0) {
        if (drawing) return;
        if (inst->paused && inst->started) return;
        if (inst->finished) return;
    }
    const double fps = Sequence_GameFps();
    inst->wrapped = false;
    CSequence* s = inst->Sequence();
    if (!inst->started) {
        // Started first, so that an exception in a driven instance's create event does not
        // set it up twice.
        inst->started = true;
        if (s != nullptr) {
            SeqEvalScope scope(s);
            const int32_t layer_id = element->layer != nullptr ? element->layer->id : -1;
            inst->UpdateInstanceTracks(s->m_first_track, -1, -1, layer_id);
            inst->CreateAudioEmitters(s->m_first_track);
        }
    }
    if (s == nullptr) return;
    SeqEvalScope scope(s);
    inst->previousHeadPosition = inst->headPosition;
    const bool playing = !inst->paused && !inst->finished;
    if (!drawing && playing) {
        float step = s->m_playback_speed;
        if (s->m_playback_speed_type == 0) step = float(double(step) / fps);
        inst->headPosition = (inst->speedScale * inst->headDirection) * step + inst->previousHeadPosition;
    }
    bool end_reached = false, wrapped = false;
    Sequence_ApplyLoopMode(s, inst->headPosition, inst->headDirection, end_reached, wrapped);
    inst->wrapped = wrapped;
    gfx::Matrix world = element_transform(s, element);
    EvaluateTracks(element, s, inst, &inst->activeTracks, inst, world, nullptr, s->m_first_track,
                   inst->headPosition, inst->previousHeadPosition, inst->headDirection, false);
    if (!drawing && playing) {
        Sequence_CollectMessageEvents(inst, s, element->id, fps);
        Sequence_CollectMomentEvents(inst, s, element->id, fps);
    }
    if (end_reached) {
        inst->SetTrackInstancesControlled(false);
        for (auto& slot : inst->audioSounds.Slots()) {
            if (slot.hash == 0) continue;
            AudioInterface_StopSound(slot.value.sound);
            if (AudioBusStruct* bus = AudioInterface_EmitterGetBus(slot.value.emitter))
                AudioInterface_BusClearEmitters(bus);
            slot.value.sound = -1;
        }
    }
    inst->finished = end_reached;
    element->changedProperties = 0;
}
