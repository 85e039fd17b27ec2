// The debug controls: each reads its reference every frame, draws its widget (disabled when the
// value cannot be read) and writes a change back at once; the value controls save to and
// restore from a section's clipboard JSON under their reference's name.
#include "engine/debug/debug_controls.h"

#include <json-c/json.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/compare.h"
#include "engine/core/conversion.h"
#include "engine/core/memory_manager.h"
#include "engine/core/number.h"
#include "engine/core/qj_object.h"
#include "engine/core/value_text.h"
#include "engine/debug/debug_overlay_internal.h"
#include "engine/draw/texture_page.h"
#include "engine/io/json.h"
#include "engine/sprite/sprite.h"
#include "engine/sprite/sprite_table.h"

namespace {

// The widget id of a value control: an empty visible label and the control's address.
struct WidgetId {
    char text[32];
    explicit WidgetId(const void* control) { std::snprintf(text, sizeof text, "##%p", control); }
};

void write_real(const DBGRef* ref, double d)
{
    RValue v;
    value_from_real(&v, d);
    DBGRef_Write(ref, &v);
}

double as_real(const RValue& v) { return v.Kind() == RValueKind::Number ? v.real : RValue_ToReal(&v); }

bool save_ref(json_object* object, const DBGRef* ref)
{
    if (ref == nullptr) return false;
    RValue v;
    value_from_undefined(&v);
    if (DBGRef_Read(ref, &v)) json_object_object_add(object, ref->name ? ref->name : "", Value_ToJsonObject(nullptr, &v));
    free_value(&v);
    return true;
}

void restore_ref(const DBGRef* ref, const char* key, json_object* value)
{
    if (ref == nullptr || ref->name == nullptr || key == nullptr || std::strcmp(ref->name, key) != 0) return;
    RValue v;
    value_from_undefined(&v);
    Json_ToValue(&v, nullptr, value);
    DBGRef_Write(ref, &v);
    free_value(&v);
}

}  // namespace

// ---- the two-column frame ----

DBGLabelled::DBGLabelled(const char* l, DBGRef* r, int32_t full) : label(MemoryManager_DupString(l ? l : "")), ref(r)
{
    full_width = full;
}

DBGLabelled::~DBGLabelled()
{
    if (label != nullptr) KNL_FREE(label);
}

void DBGLabelled::Draw()
{
    ImGui::TextUnformatted(label);
    ImGui::NextColumn();
    if (ref != nullptr) {
        RValue value;
        value_from_undefined(&value);
        const bool readable = DBGRef_Read(ref, &value);
        ImGui::BeginDisabled(!readable);
        DrawWidget(value, readable);
        ImGui::EndDisabled();
        free_value(&value);
    }
    ImGui::NextColumn();
}

void DBGLabelled::SaveValue(json_object* object)
{
    if (HasValue()) save_ref(object, ref);
}

void DBGLabelled::RestoreValue(const char* key, json_object* value)
{
    if (HasValue()) restore_ref(ref, key, value);
}

// ---- value controls ----

void DBGCheckBox::DrawWidget(RValue& v, bool readable)
{
    value = readable && RValue_ToBool(&v);
    if (ImGui::Checkbox(WidgetId(this).text, &value)) {
        RValue b;
        value_from_bool(&b, value ? 1 : 0);
        DBGRef_Write(ref, &b);
    }
}

int64_t Colour_FromEditor(const float rgb[3], float alpha)
{
    const int64_t r = int64_t(rgb[0] * 255.0f) & 0xff;
    const int64_t g = (int64_t(rgb[1] * 255.0f) << 8) & 0xff00;
    const int64_t b = (int64_t(rgb[2] * 255.0f) << 16) & 0xff0000;
    const int64_t a = int64_t(alpha * 255.0f) << 24;
    return int64_t(uint32_t(r | g | b | a));
}

void DBGColour::DrawWidget(RValue& v, bool readable)
{
    const uint32_t c = readable ? uint32_t(RValue_ToInt32(&v)) : 0xffffffffu;
    float rgba[4] = {float(c & 0xff) / 255.0f, float((c >> 8) & 0xff) / 255.0f, float((c >> 16) & 0xff) / 255.0f,
                     float(c >> 24) / 255.0f};
    if (ImGui::ColorEdit3(WidgetId(this).text, rgba, 0)) {
        RValue out;
        value_from_int64(&out, Colour_FromEditor(rgba, rgba[3]));
        DBGRef_Write(ref, &out);
    }
}

DBGDropDown* DropDown_FromSpecifier(const char* label, DBGRef* ref, const char* specifier)
{
    auto* d = new DBGDropDown(label, ref);
    d->specifier = MemoryManager_DupString(specifier ? specifier : "");
    std::string text = d->specifier;
    int32_t items = 1;
    for (char ch : text) items += ch == ',';
    d->count = items;
    d->labels = static_cast<char**>(KNL_ALLOC(sizeof(char*) * size_t(items), true));
    d->integers = static_cast<int64_t*>(KNL_ALLOC(sizeof(int64_t) * size_t(items), true));
    int64_t next = 0;
    size_t start = 0;
    for (int32_t i = 0; i < items; ++i) {
        size_t end = text.find(',', start);
        if (end == std::string::npos) end = text.size();
        std::string item = text.substr(start, end - start);
        const size_t colon = item.find(':');
        int64_t value = next;
        if (colon != std::string::npos) {
            value = std::strtoll(item.c_str() + colon + 1, nullptr, 10);
            item.resize(colon);
        }
        d->labels[i] = MemoryManager_DupString(item.c_str());
        d->integers[i] = value;
        next = value + 1;
        start = end + 1;
    }
    return d;
}

DBGDropDown::~DBGDropDown()
{
    for (int32_t i = 0; i < count; ++i) {
        if (labels != nullptr && labels[i] != nullptr) KNL_FREE(labels[i]);
        if (values != nullptr) free_value(&values[i]);
    }
    if (labels != nullptr) KNL_FREE(labels);
    if (values != nullptr) KNL_FREE(values);
    if (integers != nullptr) KNL_FREE(integers);
    if (specifier != nullptr) KNL_FREE(specifier);
}

int32_t DBGDropDown::Selected(const RValue& value, bool readable) const
{
    if (!readable) return 0;
    for (int32_t i = 0; i < count; ++i) {
        if (integers != nullptr && double(integers[i]) == as_real(value)) return i;
        if (values != nullptr && RValue_Compare(&values[i], &value, MathEpsilon, k_CompareEquality) == 0) return i;
    }
    return 0;
}

void DBGDropDown::DrawWidget(RValue& value, bool readable)
{
    int32_t selected = Selected(value, readable);
    if (!ImGui::Combo(WidgetId(this).text, &selected, const_cast<const char* const*>(labels), count, 4)) return;
    if (selected < 0 || selected >= count) return;
    if (integers != nullptr) {
        write_real(ref, double(integers[selected]));
    } else {
        RValue copy;
        value_from_undefined(&copy);
        assign_value(&copy, &values[selected]);
        DBGRef_Write(ref, &copy);
        free_value(&copy);
    }
}

void DBGSlider::DrawWidget(RValue& value, bool readable)
{
    float f = readable ? float(as_real(value)) : 0.0f;
    if (ImGui::SliderFloat(WidgetId(this).text, &f, float(minimum), float(maximum), "%.3f")) write_real(ref, double(f));
}

namespace {
// A slider limit as a 32-bit integer: values outside the range keep to its ends.
int32_t int_limit(double d)
{
    if (!(d > -2147483648.0)) return INT32_MIN;
    if (d >= 2147483647.0) return INT32_MAX;
    return int32_t(d);
}
}  // namespace

void DBGSliderInt::DrawWidget(RValue& value, bool readable)
{
    int i = readable ? RValue_ToInt32(&value) : 0;
    // The UI's integer slider works on half the range at most on either side.
    const int lo = std::max(int_limit(minimum), INT32_MIN / 2), hi = std::min(int_limit(maximum), INT32_MAX / 2);
    if (ImGui::SliderInt(WidgetId(this).text, &i, lo, hi, "%d")) write_real(ref, double(i));
}

DBGTextInput::DBGTextInput(const char* l, DBGRef* r, int32_t type) : DBGLabelled(l, r, 0), value_type(type)
{
    buffer = static_cast<char*>(KNL_ALLOC(size_t(buffer_size), true));
}

DBGTextInput::~DBGTextInput()
{
    if (buffer != nullptr) KNL_FREE(buffer);
}

void DBGTextInput::DrawWidget(RValue& value, bool)
{
    const std::string text = value.Kind() == RValueKind::Unset ? std::string("unset") : RValue_TextOf(&value);
    std::snprintf(buffer, size_t(buffer_size), "%s", text.c_str());
    if (!ImGui::InputText(WidgetId(this).text, buffer, size_t(buffer_size - 1), 0)) return;
    RValue out;
    bool failed = false;
    if (value_type == 2) {
        value_from_int64(&out, StringToInt64(buffer, false, &failed));
        if (failed) value_from_int64(&out, 0);
    } else if (value_type == 3) {
        value_from_real(&out, StringToReal(buffer, false, &failed));
        if (failed) value_from_real(&out, 0.0);
    } else {
        RValue_InitString(&out, buffer);
    }
    DBGRef_Write(ref, &out);
    free_value(&out);
}

// ---- the other controls ----

void DBGWatch::Draw()
{
    ImGui::TextUnformatted(label);
    ImGui::NextColumn();
    if (ref != nullptr) {
        RValue value;
        value_from_undefined(&value);
        if (DBGRef_Read(ref, &value)) ImGui::TextUnformatted(RValue_TextOf(&value).c_str());
        else ImGui::TextUnformatted("Unable to evaluate");
        free_value(&value);
    }
    ImGui::NextColumn();
}

void DBGText::Draw()
{
    if (ref == nullptr) {
        ImGui::TextUnformatted(label);
        return;
    }
    RValue value;
    value_from_undefined(&value);
    if (DBGRef_Read(ref, &value)) ImGui::TextUnformatted(RValue_TextOf(&value).c_str());
    else ImGui::TextUnformatted("Unable to evaluate");
    free_value(&value);
}

void DBGButton::Draw()
{
    if (ref == nullptr) return;
    RValue value;
    value_from_undefined(&value);
    const bool callable = DBGRef_Read(ref, &value) && IsMethodOrFunction(&value);
    ImGui::BeginDisabled(!callable);
    if (ImGui::Button(label, ImVec2(float(width), float(height))) && callable) DebugCallback_Queue(value, nullptr);
    ImGui::EndDisabled();
    free_value(&value);
}

void DBGSameLine::Draw() { ImGui::SameLine(0.0f, -1.0f); }

void DBGSprite::Draw()
{
    ImGui::TextUnformatted(label);
    ImGui::NextColumn();
    if (ref != nullptr && frame_ref != nullptr) {
        RValue sprite_value, frame_value;
        value_from_undefined(&sprite_value);
        value_from_undefined(&frame_value);
        const bool readable = DBGRef_Read(ref, &sprite_value) && DBGRef_Read(frame_ref, &frame_value);
        ImGui::BeginDisabled(!readable);
        CSprite* sprite = readable ? Sprite_AtIndex(RValue_ToInt32(&sprite_value)) : nullptr;
        if (sprite != nullptr && sprite->frameCount > 0 && sprite->frameTPEs != nullptr) {
            const int32_t frame = RValue_ToInt32(&frame_value) % sprite->frameCount;
            ImGui::Text("%s - frame %d/%d", sprite->name ? sprite->name : "", frame, sprite->frameCount);
            const TPE* entry = frame >= 0 ? sprite->frameTPEs[frame] : nullptr;
            TexturePage* page = entry != nullptr ? TexturePage_Get(entry->page) : nullptr;
            if (page != nullptr && entry->targetWidth > 0) {
                const float w = width > 0 ? float(width) : float(entry->targetWidth);
                const float h = height > 0 ? float(height) : std::trunc(float(entry->targetHeight) * w / float(entry->targetWidth));
                const ImVec2 uv0(float(entry->x) * page->texelWidth, float(entry->y) * page->texelHeight);
                const ImVec2 uv1(float(entry->x + entry->targetWidth) * page->texelWidth,
                                 float(entry->y + entry->targetHeight) * page->texelHeight);
                const ImVec2 at = ImGui::GetCursorPos();
                ImGui::SetCursorPos(ImVec2(at.x + float(entry->xoffset), at.y + float(entry->yoffset)));
                ImGui::Image(static_cast<ImTextureID>(page->texture), ImVec2(w, h), uv0, uv1);
                ImGui::SetCursorPos(ImVec2(at.x + w, at.y + h));
            }
        }
        ImGui::EndDisabled();
        free_value(&sprite_value);
        free_value(&frame_value);
    }
    ImGui::NextColumn();
}

void DBGSprite::SaveValue(json_object* object)
{
    save_ref(object, ref);
    save_ref(object, frame_ref);
}

void DBGSprite::RestoreValue(const char* key, json_object* value)
{
    restore_ref(ref, key, value);
    restore_ref(frame_ref, key, value);
}

LogText::LogText(const char* t) : text(MemoryManager_DupString(t ? t : "")) {}
LogText::~LogText()
{
    if (text != nullptr) KNL_FREE(text);
}
