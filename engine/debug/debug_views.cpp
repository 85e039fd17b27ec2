// The debug-view host's views and sections: construction, the add operations that fill the
// current section, deletion and existence by id, their drawing with Copy / Paste, and the
// queue of button presses delivered at the next update.
#include "engine/debug/debug_views.h"

#include <json-c/json.h>

#include <cstring>
#include <vector>

#include "engine/core/memory_manager.h"
#include "engine/core/object_services.h"
#include "engine/core/gc.h"
#include "engine/core/qj_object.h"
#include "engine/debug/debug_controls.h"
#include "engine/debug/debug_overlay_internal.h"
#include "engine/draw/display.h"
#include "engine/io/json.h"
#include "engine/script/builtins_misc.h"
#include "engine/script/calls.h"
#include "platform/window/window.h"

namespace {

int32_t g_next_control_id = 0;
DBGView* g_first_view = nullptr;
DBGView* g_last_view = nullptr;

struct DebugCallback {
    RValue function;
    RValue argument;
};
std::vector<DebugCallback> g_callbacks;

void open_host() { Debug_OverlayState().flags |= k_OverlayOpen | k_OverlayDebugViews; }

template <typename T>
void unlink(T* item, T*& first, T*& last)
{
    if (item->previous != nullptr) item->previous->next = item->next;
    else first = static_cast<T*>(item->next);
    if (item->next != nullptr) item->next->previous = item->previous;
    else last = static_cast<T*>(item->previous);
    item->next = item->previous = nullptr;
}

template <typename T, typename Item>
void append(Item* item, T*& first, T*& last)
{
    item->previous = last;
    item->next = nullptr;
    if (last != nullptr) last->next = item;
    else first = item;
    last = item;
}

DBGView* default_view() { return DBG_AddView("Default", true, -1, -1, 500, 400); }

// The current section: the last section of the last view, made "Default" when missing.
DBGSection* current_section()
{
    if (g_last_view == nullptr) default_view();
    if (g_last_view->last == nullptr) DBG_AddSection("Default", true);
    return g_last_view->last;
}

bool add(DBGControl* control)
{
    open_host();
    current_section()->Append(control);
    return true;
}

platform::window::IWindowSystem* window_system()
{
    return Display_Services().window_system ? Display_Services().window_system() : nullptr;
}

void copy_section(DBGSection* section)
{
    json_object* object = json_object_new_object();
    for (DBGControl* c = section->first; c != nullptr; c = c->next) c->SaveValue(object);
    const char* text = json_object_to_json_string_ext(object, JSON_C_TO_STRING_PRETTY);
    if (platform::window::IWindowSystem* system = window_system()) system->SetClipboardText(text);
    json_object_put(object);
}

void paste_section(DBGSection* section)
{
    platform::window::IWindowSystem* system = window_system();
    if (system == nullptr || !system->HasClipboardText()) return;
    const std::string text = system->ClipboardText();
    json_object* object = json_tokener_parse(text.c_str());
    if (object != nullptr && json_object_is_type(object, json_type_object)) {
        json_object_object_foreach(object, key, value)
        {
            for (DBGControl* c = section->first; c != nullptr; c = c->next) c->RestoreValue(key, value);
        }
    }
    if (object != nullptr) json_object_put(object);
}

}  // namespace

// ---- containers ----

DBGControl::DBGControl() : id(g_next_control_id++) {}
DBGControl::~DBGControl() = default;

DBGSection::DBGSection(const char* n, bool open) : name(MemoryManager_DupString(n ? n : "")), open_by_default(open) {}

DBGSection::~DBGSection()
{
    while (DBGControl* c = first) {
        first = c->next;
        delete c;
    }
    if (name != nullptr) KNL_FREE(name);
}

void DBGSection::Append(DBGControl* control) { append(control, first, last); }

DBGView::DBGView(const char* n, bool v, int32_t px, int32_t py, int32_t w, int32_t h)
    : name(MemoryManager_DupString(n ? n : "")), visible(v), x(px), y(py), width(w), height(h)
{
}

DBGView::~DBGView()
{
    while (DBGSection* s = first) {
        first = static_cast<DBGSection*>(s->next);
        delete s;
    }
    if (name != nullptr) KNL_FREE(name);
}

DBGView* DBG_FirstView() { return g_first_view; }

DBGView* DBG_AddView(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height)
{
    open_host();
    DBGView* view = new DBGView(name, visible, x, y, width, height);
    append(view, g_first_view, g_last_view);
    return view;
}

DBGSection* DBG_AddSection(const char* name, bool open_by_default)
{
    open_host();
    if (g_last_view == nullptr) default_view();
    DBGSection* section = new DBGSection(name, open_by_default);
    append(section, g_last_view->first, g_last_view->last);
    return section;
}

namespace {
// The label given, or the reference's name.
const char* label_or(const char* label, const DBGRef* ref) { return label != nullptr ? label : ref->name; }
}  // namespace

bool DBG_AddButton(const char* label, int32_t ref, int32_t width, int32_t height)
{
    DBGRef* r = DBGRef_Get(ref);
    return r != nullptr && add(new DBGButton(label_or(label, r), r, width, height));
}

bool DBG_AddCheckBox(const char* label, int32_t ref)
{
    DBGRef* r = DBGRef_Get(ref);
    return r != nullptr && add(new DBGCheckBox(label_or(label, r), r, 0));
}

bool DBG_AddColour(const char* label, int32_t ref)
{
    DBGRef* r = DBGRef_Get(ref);
    return r != nullptr && add(new DBGColour(label_or(label, r), r, 0));
}

bool DBG_AddDropDownSpec(const char* label, int32_t ref, const char* specifier)
{
    DBGRef* r = DBGRef_Get(ref);
    return r != nullptr && add(DropDown_FromSpecifier(label_or(label, r), r, specifier));
}

bool DBG_AddDropDown(const char* label, int32_t ref, const RValue* values, int32_t count, const char* const* labels,
                     int32_t label_count)
{
    DBGRef* r = DBGRef_Get(ref);
    if (r == nullptr) return false;
    auto* d = new DBGDropDown(label_or(label, r), r);
    d->count = count > 0 ? count : 0;
    d->labels = static_cast<char**>(KNL_ALLOC(sizeof(char*) * size_t(d->count + 1), true));
    d->values = static_cast<RValue*>(KNL_ALLOC(sizeof(RValue) * size_t(d->count + 1), true));
    for (int32_t i = 0; i < d->count; ++i) {
        value_from_undefined(&d->values[i]);
        assign_value(&d->values[i], &values[i]);
        d->labels[i] = MemoryManager_DupString(i < label_count && labels[i] != nullptr ? labels[i] : "");
    }
    return add(d);
}

bool DBG_AddSlider(const char* label, int32_t ref, double minimum, double maximum)
{
    DBGRef* r = DBGRef_Get(ref);
    return r != nullptr && add(new DBGSlider(label_or(label, r), r, minimum, maximum));
}

bool DBG_AddSliderInt(const char* label, int32_t ref, int32_t minimum, int32_t maximum)
{
    DBGRef* r = DBGRef_Get(ref);
    return r != nullptr && add(new DBGSliderInt(label_or(label, r), r, double(minimum), double(maximum)));
}

bool DBG_AddSprite(const char* label, int32_t sprite_ref, int32_t frame_ref, int32_t width, int32_t height)
{
    DBGRef* s = DBGRef_Get(sprite_ref);
    DBGRef* f = DBGRef_Get(frame_ref);
    return s != nullptr && f != nullptr && add(new DBGSprite(label_or(label, s), s, f, width, height));
}

bool DBG_AddText(const char* label, int32_t ref)
{
    DBGRef* r = DBGRef_Get(ref);
    if (r != nullptr) return add(new DBGText(label_or(label, r), r));
    return label != nullptr && add(new DBGText(label, nullptr));
}

bool DBG_AddTextInput(const char* label, int32_t ref, int32_t type)
{
    DBGRef* r = DBGRef_Get(ref);
    return r != nullptr && add(new DBGTextInput(label_or(label, r), r, type));
}

bool DBG_AddWatch(const char* label, int32_t ref)
{
    DBGRef* r = DBGRef_Get(ref);
    return r != nullptr && add(new DBGWatch(label_or(label, r), r, 0));
}

bool DBG_AddSameLine() { return add(new DBGSameLine()); }

DBGView* DBG_FindView(int32_t id)
{
    for (DBGView* v = g_first_view; v != nullptr; v = static_cast<DBGView*>(v->next))
        if (v->id == id) return v;
    return nullptr;
}

DBGSection* DBG_FindSection(int32_t id)
{
    for (DBGView* v = g_first_view; v != nullptr; v = static_cast<DBGView*>(v->next))
        for (DBGSection* s = v->first; s != nullptr; s = static_cast<DBGSection*>(s->next))
            if (s->id == id) return s;
    return nullptr;
}

bool DBG_ViewExists(const DBGView* view) { return view != nullptr && DBG_FindView(view->id) == view; }

bool DBG_SectionExists(const DBGSection* section)
{
    return section != nullptr && DBG_FindSection(section->id) == section;
}

bool DBG_DeleteView(DBGView* view)
{
    if (!DBG_ViewExists(view)) return false;
    unlink(view, g_first_view, g_last_view);
    delete view;
    return true;
}

bool DBG_DeleteSection(DBGSection* section)
{
    for (DBGView* v = g_first_view; v != nullptr; v = static_cast<DBGView*>(v->next)) {
        for (DBGSection* s = v->first; s != nullptr; s = static_cast<DBGSection*>(s->next)) {
            if (s != section) continue;
            unlink(s, v->first, v->last);
            delete s;
            return true;
        }
    }
    return false;
}

void DBG_ResetViews()
{
    while (DBGView* v = g_first_view) {
        g_first_view = static_cast<DBGView*>(v->next);
        delete v;
    }
    g_last_view = nullptr;
}

// ---- drawing ----

void DBGSection::Draw()
{
    const ImGuiTreeNodeFlags flags =
        open_by_default ? ImGuiTreeNodeFlags_DefaultOpen | ImGuiTreeNodeFlags_AllowItemOverlap
                        : ImGuiTreeNodeFlags_AllowItemOverlap;
    const bool expanded = ImGui::CollapsingHeader(name, flags);
    const float right = ImGui::GetWindowContentRegionMax().x;
    ImGui::SameLine(right - 122.0f);
    if (ImGui::Button("Copy##foo", ImVec2(60, 20))) copy_section(this);
    ImGui::SameLine(right - 60.0f);
    if (ImGui::Button("Paste##foo", ImVec2(60, 20))) paste_section(this);
    if (!expanded) return;
    int32_t layout = 1;
    for (DBGControl* c = first; c != nullptr; c = c->next) {
        ImGui::PushID(c->id);
        if (c->full_width != layout) {
            layout = c->full_width;
            ImGui::Columns(layout ? 1 : 2, nullptr, true);
        }
        c->Draw();
        ImGui::PopID();
    }
    ImGui::Columns(1);
}

void DBGView::Draw()
{
    if (!(x == -1 && y == -1)) ImGui::SetNextWindowPos(ImVec2(float(x), float(y)), ImGuiCond_Once);
    ImGui::SetNextWindowSize(ImVec2(float(width), float(height)), ImGuiCond_Once);
    ImGui::SetNextWindowCollapsed(collapsed);
    if (!visible) return;
    if (ImGui::Begin(name, &visible, 0)) {
        ImGui::BeginChild("##Sections", ImVec2(0, 0), false);
        for (DBGSection* s = first; s != nullptr; s = static_cast<DBGSection*>(s->next)) {
            ImGui::PushID(s->id);
            s->Draw();
            ImGui::PopID();
        }
        ImGui::EndChild();
    }
    collapsed = ImGui::IsWindowCollapsed();
    ImGui::End();
}

void DBG_DrawViews()
{
    for (DBGView* v = g_first_view; v != nullptr; v = static_cast<DBGView*>(v->next)) v->Draw();
}

// ---- button presses ----

void DebugCallback_Queue(const RValue& function, const char* json_text)
{
    DebugCallback record;
    value_from_real(&record.argument, 0.0);
    value_from_undefined(&record.function);
    assign_value(&record.function, &function);
    if (json_text != nullptr) {
        if (json_object* tree = json_tokener_parse(json_text)) {
            Json_ToValue(&record.argument, nullptr, tree);
            json_object_put(tree);
        }
    }
    g_callbacks.push_back(record);
}

int32_t DebugCallback_Pending() { return int32_t(g_callbacks.size()); }

void DebugCallback_RunQueue()
{
    std::vector<DebugCallback> queue;
    queue.swap(g_callbacks);
    for (DebugCallback& c : queue) {
        RValue result;
        value_from_undefined(&result);
        CInstance* global = reinterpret_cast<CInstance*>(g_GlobalObject);
        RValue* argv[1] = {&c.argument};
        CallMethodValue(global, global, result, 1, c.function, argv);
        free_value(&result);
        free_value(&c.function);
        free_value(&c.argument);
    }
}
