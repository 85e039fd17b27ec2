// The accessor properties of curves ("AnimationCurve"), channels ("AnimationCurveChannel") and
// points ("CurvePoint"). Getters receive the element index; setters the new value, then the
// index (k_NoIndex for the whole property).
#include "engine/sequence/anim_curve_properties.h"

#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/object_services.h"
#include "engine/core/ref_array.h"
#include "engine/sequence/anim_curve.h"

namespace {

QJObjectBase* g_curve_prototype = nullptr;
QJObjectBase* g_channel_prototype = nullptr;
QJObjectBase* g_point_prototype = nullptr;

template <class T>
T* self_as(CInstance* self, SequenceObjectKind kind)
{
    auto* obj = reinterpret_cast<QJObjectBase*>(self);
    if (obj == nullptr || obj->m_kind != int32_t(kind)) return nullptr;
    return static_cast<T*>(obj);
}

RValue* setter_value(int32_t argc, RValue** args) { return argc > 0 && args != nullptr ? args[0] : nullptr; }

// The element read of "channels" and "points": the whole list as a new array, else one item.
template <class T>
void get_list(RValue* result, const std::vector<T*>& items, int64_t index)
{
    const int32_t count = int32_t(items.size());
    if (index == k_NoIndex) {
        std::vector<QJObjectBase*> objects(items.begin(), items.end());
        Property_ReturnObjectArray(result, objects.data(), count);
        return;
    }
    if (index < 0 || index >= count) {
        RaiseError("Trying to access entry %d in an array with %d elements", int32_t(index), count);
        return;
    }
    Property_ReturnObject(result, items[size_t(index)]);
}

// The whole-list write of "channels" and "points": every element must be an object of the
// item kind; false (nothing changed) otherwise. Not an array: ignored without a message.
template <class T>
bool read_list(RValue* value, int64_t index, SequenceObjectKind kind, const char* property, const char* item_text,
               std::vector<T*>* out)
{
    if (index != k_NoIndex) {
        RaiseError("Can't currently set an individual element of the %s property", property);
        return false;
    }
    if (value == nullptr || !value->Is(RValueKind::Array) || value->arr == nullptr) return false;
    const RefArray* array = value->arr;
    if (array->m_length > 0 && array->m_items == nullptr) {
        RaiseError("Invalid array passed to %s property", property);
        return false;
    }
    out->clear();
    for (int32_t i = 0; i < array->m_length; ++i) {
        CSequenceBaseClass* item = SequenceObject_Of(&array->m_items[i], kind);
        if (item == nullptr) {
            RaiseError("Entry %d in array passed to %s property is not %s", i, property, item_text);
            return false;
        }
        out->push_back(static_cast<T*>(item));
    }
    return true;
}

// ---- AnimationCurve ----

RValue* curve_get_name(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurve* curve = self_as<CAnimCurve>(self, SequenceObjectKind::AnimCurve);
    if (curve == nullptr || !Property_CheckScalar(Property_Index(argc, args, 0))) return result;
    Property_ReturnText(result, curve->Name());
    return result;
}

RValue* curve_set_name(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurve* curve = self_as<CAnimCurve>(self, SequenceObjectKind::AnimCurve);
    RValue* value = setter_value(argc, args);
    if (curve == nullptr || value == nullptr || !Property_CheckScalar(Property_Index(argc, args, 1))) return result;
    curve->SetName(Property_Text(value));
    curve->IsChangedSince(curve->m_change_stamp);
    curve->MarkDirty();
    return result;
}

RValue* curve_get_channels(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurve* curve = self_as<CAnimCurve>(self, SequenceObjectKind::AnimCurve);
    if (curve != nullptr) get_list(result, curve->m_channels, Property_Index(argc, args, 0));
    return result;
}

RValue* curve_set_channels(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurve* curve = self_as<CAnimCurve>(self, SequenceObjectKind::AnimCurve);
    if (curve == nullptr) return result;
    std::vector<CAnimCurveChannel*> channels;
    if (!read_list(setter_value(argc, args), Property_Index(argc, args, 1), SequenceObjectKind::CurveChannel,
                   "channels", "an animation curve channel", &channels))
        return result;
    curve->SetChannels(channels);
    curve->IsChangedSince(curve->m_change_stamp);
    curve->MarkDirty();
    return result;
}

// ---- AnimationCurveChannel ----

RValue* channel_get_name(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurveChannel* channel = self_as<CAnimCurveChannel>(self, SequenceObjectKind::CurveChannel);
    if (channel == nullptr || !Property_CheckScalar(Property_Index(argc, args, 0))) return result;
    Property_ReturnText(result, channel->Name());
    return result;
}

RValue* channel_set_name(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurveChannel* channel = self_as<CAnimCurveChannel>(self, SequenceObjectKind::CurveChannel);
    RValue* value = setter_value(argc, args);
    if (channel == nullptr || value == nullptr || !Property_CheckScalar(Property_Index(argc, args, 1))) return result;
    channel->SetName(Property_Text(value));
    if (channel->NeedsRebuild()) channel->Rebuild();
    channel->MarkDirty();
    return result;
}

// "type" and "iterations": numbers; a write drops the samples and takes a new stamp.
template <int32_t CAnimCurveChannel::*Field>
RValue* channel_get_int(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurveChannel* channel = self_as<CAnimCurveChannel>(self, SequenceObjectKind::CurveChannel);
    if (channel == nullptr || !Property_CheckScalar(Property_Index(argc, args, 0))) return result;
    Property_ReturnReal(result, channel->*Field);
    return result;
}

template <int32_t CAnimCurveChannel::*Field>
RValue* channel_set_int(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurveChannel* channel = self_as<CAnimCurveChannel>(self, SequenceObjectKind::CurveChannel);
    RValue* value = setter_value(argc, args);
    if (channel == nullptr || value == nullptr || !Property_CheckScalar(Property_Index(argc, args, 1))) return result;
    channel->*Field = RValue_ToInt32(value);
    channel->m_samples.clear();
    channel->MarkDirty();
    return result;
}

RValue* channel_get_points(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurveChannel* channel = self_as<CAnimCurveChannel>(self, SequenceObjectKind::CurveChannel);
    if (channel != nullptr) get_list(result, channel->m_points, Property_Index(argc, args, 0));
    return result;
}

RValue* channel_set_points(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CAnimCurveChannel* channel = self_as<CAnimCurveChannel>(self, SequenceObjectKind::CurveChannel);
    if (channel == nullptr) return result;
    std::vector<CCurvePoint*> points;
    if (read_list(setter_value(argc, args), Property_Index(argc, args, 1), SequenceObjectKind::CurvePoint, "points",
                  "a point", &points))
        channel->SetPoints(points);
    return result;
}

// ---- CurvePoint ----

template <float CCurvePoint::*Field>
RValue* point_get(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CCurvePoint* point = self_as<CCurvePoint>(self, SequenceObjectKind::CurvePoint);
    if (point == nullptr || !Property_CheckScalar(Property_Index(argc, args, 0))) return result;
    Property_ReturnReal(result, point->*Field);
    return result;
}

template <float CCurvePoint::*Field>
RValue* point_set(CInstance* self, CInstance*, RValue* result, int32_t argc, RValue** args)
{
    CCurvePoint* point = self_as<CCurvePoint>(self, SequenceObjectKind::CurvePoint);
    RValue* value = setter_value(argc, args);
    if (point == nullptr || value == nullptr || !Property_CheckScalar(Property_Index(argc, args, 1))) return result;
    point->*Field = float(value->Is(RValueKind::Number) ? value->real : RValue_ToReal(value));
    point->MarkDirty();
    return result;
}

void* fn(ScriptFunction f) { return reinterpret_cast<void*>(f); }

}  // namespace

void AnimCurve_InitCurveProperties(CAnimCurve* curve)
{
    static const QJObjectBase::NativeProperty rows[] = {
        {"name", fn(curve_get_name), fn(curve_set_name)},
        {"channels", fn(curve_get_channels), fn(curve_set_channels)},
    };
    QJObjectBase::InitNativeObject(curve, &g_curve_prototype, "AnimationCurve", "AnimationCurvePrototype", rows, 2);
}

void AnimCurve_InitChannelProperties(CAnimCurveChannel* channel)
{
    static const QJObjectBase::NativeProperty rows[] = {
        {"name", fn(channel_get_name), fn(channel_set_name)},
        {"type", fn(channel_get_int<&CAnimCurveChannel::m_type>), fn(channel_set_int<&CAnimCurveChannel::m_type>)},
        {"iterations", fn(channel_get_int<&CAnimCurveChannel::m_iterations>),
         fn(channel_set_int<&CAnimCurveChannel::m_iterations>)},
        {"points", fn(channel_get_points), fn(channel_set_points)},
    };
    QJObjectBase::InitNativeObject(channel, &g_channel_prototype, "AnimationCurveChannel",
                                   "AnimationCurveChannelPrototype", rows, 4);
}

void AnimCurve_InitPointProperties(CCurvePoint* point)
{
    static const QJObjectBase::NativeProperty rows[] = {
        {"posx", fn(point_get<&CCurvePoint::m_posx>), fn(point_set<&CCurvePoint::m_posx>)},
        {"value", fn(point_get<&CCurvePoint::m_value>), fn(point_set<&CCurvePoint::m_value>)},
    };
    QJObjectBase::InitNativeObject(point, &g_point_prototype, "CurvePoint", "CurvePointPrototype", rows, 2);
}
