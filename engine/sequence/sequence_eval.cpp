// The evaluation tree: nodes and their value blocks, the local matrix, and the walk that
// evaluates a level of tracks into a chain of nodes, composes transforms, merges what children
// inherit and hands each node to its kind's evaluator.
#include <cmath>

#include "engine/core/gc.h"
#include "engine/core/write_barrier.h"
#include "engine/sequence/eval_node.h"
#include "engine/sequence/sequence.h"
#include "engine/sequence/sequence_instance.h"
#include "engine/sequence/sequence_runtime.h"
#include "engine/sequence/sequence_track.h"

// ---- values and nodes ----

TrackEvalValues::TrackEvalValues() : textEffects(new TextEffectParams()) {}
TrackEvalValues::~TrackEvalValues() { delete textEffects; }

TextEffectParams* TrackEvalValues::EnsureTextEffects()
{
    if (textEffects == nullptr) textEffects = new TextEffectParams();
    return textEffects;
}

void TrackEvalValues::ComposeLocalMatrix(gfx::Matrix& matrix, float posx, float posy, float scalex, float scaley,
                                         float rotation, float xorigin, float yorigin)
{
    gfx::Matrix origin = gfx::Matrix_Identity();
    origin.m[12] = -xorigin;
    origin.m[13] = -yorigin;
    gfx::Matrix scale = gfx::Matrix_Identity();
    scale.m[0] = scalex;
    scale.m[5] = scaley;
    gfx::Matrix rot;
    gfx::Matrix_BuildRotationZ(&rot, rotation);
    gfx::Matrix move = gfx::Matrix_Identity();
    move.m[12] = posx;
    move.m[13] = posy;
    gfx::Matrix a, b, local;
    gfx::Matrix_Multiply(&a, origin, scale);
    gfx::Matrix_Multiply(&b, a, rot);
    gfx::Matrix_Multiply(&local, b, move);
    gfx::Matrix out;
    gfx::Matrix_Multiply(&out, matrix, local);
    matrix = out;
}

void TrackEvalValues::RebuildMatrix()
{
    matrix = gfx::Matrix_Identity();
    ComposeLocalMatrix(matrix, posx, posy, scalex, scaley, rotation, xorigin, yorigin);
}

TrackEvalNode::TrackEvalNode()
{
    m_kind = int32_t(SequenceObjectKind::EvalNode);
    TrackEvalNode_InitProperties(this);
}

bool TrackEvalNode::Mark(uint32_t* bitmap, int32_t bit_count)
{
    if (!QJObjectBase::Mark(bitmap, bit_count)) return false;
    if (track != nullptr) GC_QueueForScan(track, false);
    if (values.sequence != nullptr && track != nullptr && track->m_type == int32_t(SequenceType::Sequence))
        GC_QueueForScan(values.sequence, false);
    if (next != nullptr) GC_QueueForScan(next, false);
    if (parent != nullptr) GC_QueueForScan(parent, false);
    if (firstChild != nullptr) GC_QueueForScan(firstChild, false);
    return true;
}

// ---- the walk ----

namespace {

bool is_parameter_type(int32_t type)
{
    switch (SequenceType(type)) {
    case SequenceType::Real:
    case SequenceType::Colour:
    case SequenceType::Bool:
    case SequenceType::String:
    case SequenceType::AudioEffect: return true;
    default: return false;
    }
}

// The values a child takes from its parent: those the parent has and it lacks are copied,
// those both have are combined (colours multiplied or added, gains multiplied, image index added).
void merge_inherited(TrackEvalValues& v, const TrackEvalValues& p)
{
    const uint64_t P = p.setMask, N = v.setMask;
    v.setMask = N | P;
    auto bit = [](int id) { return uint64_t(1) << id; };
    auto each = [&](int id, auto copy, auto combine) {
        if (N & bit(id)) combine();
        else if (P & bit(id)) copy();
    };
    each(10, [&] { for (int i = 0; i < 4; ++i) v.colormultiply[i] = p.colormultiply[i]; },
         [&] { for (int i = 0; i < 4; ++i) v.colormultiply[i] *= p.colormultiply[i]; });
    each(9, [&] { for (int i = 0; i < 4; ++i) v.coloradd[i] = p.coloradd[i]; },
         [&] { for (int i = 0; i < 4; ++i) v.coloradd[i] += p.coloradd[i]; });
    each(5, [&] { v.gain = p.gain; }, [&] { v.gain *= p.gain; });
    each(6, [&] { v.pitch = p.pitch; }, [&] { v.pitch *= p.pitch; });
    each(7, [&] { v.falloff = p.falloff; }, [&] { v.falloff *= p.falloff; });
    each(17, [&] { v.imagespeed = p.imagespeed; }, [&] { v.imagespeed *= p.imagespeed; });
    each(18, [&] { v.imageindex = p.imageindex; }, [&] { v.imageindex += p.imageindex; });
}

}  // namespace

void SequenceManager::EvaluateTracks(CLayerSequenceElement* element, CSequence* sequence, CSequenceInstance* instance,
                                     TrackEvalNode** slot, QJObjectBase* parent_object, gfx::Matrix& world,
                                     CSequenceBaseTrack* /*parent_track*/, CSequenceBaseTrack* first_track, float head,
                                     float previous_head, float direction, bool force)
{
    const float length = sequence != nullptr ? sequence->m_length : 0.0f;
    for (CSequenceBaseTrack* t = first_track; t != nullptr; t = t->m_next) {
        if (is_parameter_type(t->m_type) || t->HasTag(2)) continue;
        SeqEvalScope scope(t);
        TrackEvalNode* node = *slot;
        if (node == nullptr) {
            node = new TrackEvalNode();
            if (parent_object != nullptr && parent_object->m_kind == int32_t(SequenceObjectKind::EvalNode))
                node->parent = static_cast<TrackEvalNode*>(parent_object);
            GC_WriteBarrier(parent_object, node);
            *slot = node;
        }
        node->track = t;
        TrackEvalValues& v = node->values;
        const bool changed = force || !(v.evalHead == head);
        if (changed) {
            uint64_t m = ~uint64_t(0);
            if (node->parent != nullptr) m = ~node->parent->values.setMask | node->parent->values.inheritedMask;
            Sequence_EvaluateParameters(t, head, length, v, m & 0xFFFFFFFFu);
            v.evalHead = head;
        }
        const SequenceType type = SequenceType(t->m_type);
        if (type == SequenceType::Graphic)
            Sequence_EvaluateGraphicTrack(node, instance, t, direction, previous_head, head, length, changed);
        else if (type == SequenceType::Sequence)
            Sequence_EvaluateSequenceTrack(element, sequence, instance, node, world, t, head, previous_head, direction,
                                           0, changed);
        if (changed) {
            v.RebuildMatrix();
            if (node->parent != nullptr) {
                const CSequenceBaseTrack* pt = node->parent->track;
                if (pt == nullptr || (pt->m_traits & 1) == 0) {
                    gfx::Matrix shift = gfx::Matrix_Identity();
                    shift.m[12] = node->parent->values.xorigin;
                    shift.m[13] = node->parent->values.yorigin;
                    gfx::Matrix out;
                    gfx::Matrix_Multiply(&out, v.matrix, shift);
                    v.matrix = out;
                }
                merge_inherited(v, node->parent->values);
            }
        }
        gfx::Matrix node_world;
        gfx::Matrix_Multiply(&node_world, v.matrix, world);
        switch (type) {
        case SequenceType::Audio:
            Sequence_EvaluateAudioTrack(sequence, instance, v, node_world, t, head, previous_head, direction);
            break;
        case SequenceType::Sequence:
            Sequence_EvaluateSequenceTrack(element, sequence, instance, node, node_world, t, head, previous_head,
                                           direction, 1, changed);
            break;
        case SequenceType::Instance:
            Sequence_EvaluateInstanceTrack(element, sequence, instance, v, node_world, t, head);
            break;
        case SequenceType::Text: Sequence_EvaluateTextTrack(v, t, head, length); break;
        case SequenceType::Particle: Sequence_EvaluateParticleTrack(instance, node_world, t, head, length); break;
        default: break;
        }
        if (t->m_first_sub != nullptr)
            EvaluateTracks(element, sequence, instance, &node->firstChild, node, node_world, t, t->m_first_sub, head,
                           previous_head, direction, changed);
        slot = &node->next;
    }
}
