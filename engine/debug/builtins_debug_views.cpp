// The debug-view built-ins: ref_create, dbg_view and dbg_section with their delete and exists
// forms, the control adders, dbg_add_font_glyphs and the overlay's input questions. Views and
// sections reach scripts as pointer values holding their id, never their address.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/conversion.h"
#include "engine/core/errors.h"
#include "engine/core/gc.h"
#include "engine/core/instance.h"
#include "engine/core/memory_manager.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/value_text.h"
#include "engine/debug/debug_builtins.h"
#include "engine/debug/debug_overlay.h"
#include "engine/debug/debug_views.h"
#include "engine/io/file_sandbox.h"
#include "engine/layer/layer_world.h"
#include "engine/script/builtin_rows.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/variable_access.h"
#include "engine/script/variable_names.h"
#include "engine/script/with_iterator.h"

namespace {

bool present(int argc, RValue* args, int i) { return i < argc && !args[i].Is(RValueKind::Undefined); }

bool is_dbgref(const RValue& v) { return v.Is(RValueKind::Ref) && Ref_Type(v.v64) == k_RefDbgRef; }

// A dbgref argument's handle when it names a reference of the table; -1 otherwise (nothing is
// added then: handles between the table's count and its capacity name nothing).
int32_t ref_arg(int argc, RValue* args, int i)
{
    if (i >= argc || !is_dbgref(args[i])) return -1;
    const int32_t handle = Ref_Index(args[i].v64);
    return DBGRef_Get(handle) != nullptr ? handle : -1;
}

std::string text_arg(int argc, RValue* args, int i) { return present(argc, args, i) ? RValue_TextOf(&args[i]) : ""; }

void result_ref(RValue& result, int32_t handle)
{
    free_value(&result);
    if (handle < 0) value_from_undefined(&result);
    else value_from_ref(&result, k_RefDbgRef, handle);
}

// Views and sections as script values: a pointer value whose payload is the id.
void result_handle(RValue& result, int32_t id)
{
    free_value(&result);
    value_from_ptr(&result, reinterpret_cast<void*>(uintptr_t(uint32_t(id)) + 1));
}
bool handle_arg(RValue* args, int argc, int32_t* id)
{
    if (argc < 1 || !args[0].Is(RValueKind::Ptr)) return false;
    const uintptr_t raw = reinterpret_cast<uintptr_t>(args[0].ptr);
    if (raw == 0 || raw > 0x100000000ull) return false;
    *id = int32_t(uint32_t(raw - 1));
    return true;
}

// The struct or instance named by a value: a struct, an instance reference, self (-1),
// other (-2), all (-3: the first instance), global (-5), an instance id or an object index.
QJObjectBase* target_object(const RValue& v, CInstance* self, CInstance* other)
{
    if (v.Is(RValueKind::Object)) return v.obj;
    if (v.Is(RValueKind::Ref) && Ref_Type(v.v64) == k_RefInstance) return FindInstanceById(Ref_Index(v.v64));
    if (!v.Is(RValueKind::Number) && !v.Is(RValueKind::Int32) && !v.Is(RValueKind::Int64)) return nullptr;
    const int32_t n = RValue_ToInt32(&v);
    if (n == -1) return self;
    if (n == -2) return other;
    if (n == -5) return g_GlobalObject;
    if (n >= 100000) return FindInstanceById(n);
    bool second = false;
    return Layer_World().object_first_instance ? Layer_World().object_first_instance(n, &second) : nullptr;
}

void F_RefCreate(RValue& result, CInstance* self, CInstance* other, int argc, RValue* args)
{
    result_ref(result, -1);
    if (argc < 1) {
        RaiseError("Unable to create a ref");
        return;
    }
    if (is_dbgref(args[0])) {
        const int32_t parent = Ref_Index(args[0].v64);
        if (argc >= 2 && args[1].Is(RValueKind::Ref)) {
            if (!is_dbgref(args[1])) {
                RaiseError("argument 1 invalid handle, expecting dbgref got %s", RefType_Name(Ref_Type(args[1].v64)));
                return;
            }
            result_ref(result, DBGRef_CreateFromRefs(parent, Ref_Index(args[1].v64)));
        } else if (argc >= 2 && args[1].Is(RValueKind::String)) {
            const int32_t index = present(argc, args, 2) ? RValue_ToInt32(&args[2]) : k_DbgNoIndex;
            const int32_t var = Variable_FindOrAddSlot(nullptr, RValue_TextOf(&args[1]).c_str());
            result_ref(result, DBGRef_CreateMemberIndex(parent, var, index));
        } else {
            int32_t index = argc >= 2 ? RValue_ToInt32(&args[1]) : k_DbgNoIndex;
            if (argc >= 3) {
                index = RValue_ToInt32(&args[2]);
                if (index < 0) index = k_DbgNoIndex;
            }
            result_ref(result, DBGRef_CreateMember(parent, index));
        }
        return;
    }
    if (args[0].Is(RValueKind::Ref) && Ref_Type(args[0].v64) != k_RefInstance) {
        RaiseError("argument 0 invalid handle, expecting dbgref got %s", RefType_Name(Ref_Type(args[0].v64)));
        return;
    }
    QJObjectBase* object = target_object(args[0], self, other);
    if (object == nullptr || argc < 2) {
        RaiseError("Unable to create a ref");
        return;
    }
    int32_t var = -1;
    std::string name;
    if (args[1].Is(RValueKind::String)) {
        name = RValue_TextOf(&args[1]);
        var = BuiltinVar_Find(name.c_str());
        if (var < 0) var = Variable_FindOrAddSlot(nullptr, name.c_str());
    } else {
        var = RValue_ToInt32(&args[1]);
        name = Variable_GetName(-1, var);
    }
    if (argc >= 3 && is_dbgref(args[2])) {
        result_ref(result, DBGRef_CreateFromWeakObject(name.c_str(), object, var, Ref_Index(args[2].v64)));
        return;
    }
    const int32_t index = present(argc, args, 2) ? RValue_ToInt32(&args[2]) : k_DbgNoIndex;
    result_ref(result, DBGRef_CreateFromObject(name.c_str(), object, var, index));
}

void F_DbgView(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string name = text_arg(argc, args, 0);
    const bool visible = argc > 1 ? RValue_ToBool(&args[1]) : true;
    const int32_t x = present(argc, args, 2) ? RValue_ToInt32(&args[2]) : -1;
    const int32_t y = present(argc, args, 3) ? RValue_ToInt32(&args[3]) : -1;
    const int32_t w = present(argc, args, 4) ? RValue_ToInt32(&args[4]) : 500;
    const int32_t h = present(argc, args, 5) ? RValue_ToInt32(&args[5]) : 400;
    result_handle(result, DBG_AddView(name.c_str(), visible, x, y, w, h)->id);
}

void F_DbgSection(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string name = text_arg(argc, args, 0);
    const bool open = present(argc, args, 1) ? RValue_ToBool(&args[1]) : true;
    result_handle(result, DBG_AddSection(name.c_str(), open)->id);
}

void F_DbgViewDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t id = 0;
    if (handle_arg(args, argc, &id)) DBG_DeleteView(DBG_FindView(id));
}

void F_DbgSectionDelete(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t id = 0;
    if (handle_arg(args, argc, &id)) DBG_DeleteSection(DBG_FindSection(id));
}

void F_DbgViewExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t id = 0;
    free_value(&result);
    value_from_bool(&result, handle_arg(args, argc, &id) && DBG_FindView(id) != nullptr);
}

void F_DbgSectionExists(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    int32_t id = 0;
    free_value(&result);
    value_from_bool(&result, handle_arg(args, argc, &id) && DBG_FindSection(id) != nullptr);
}

// The optional label argument i: null when absent (the reference's name is used).
struct Label {
    std::string text;
    bool given = false;
    Label(int argc, RValue* args, int i) : text(text_arg(argc, args, i)), given(present(argc, args, i)) {}
    const char* get() const { return given ? text.c_str() : nullptr; }
};

void F_DbgButton(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const Label label(argc, args, 0);
    int32_t ref = -1;
    if (argc > 1 && is_dbgref(args[1])) {
        ref = ref_arg(argc, args, 1);
    } else if (argc > 1 && IsMethodOrFunction(&args[1])) {
        // A function is kept in a global variable of its own, reached through a reference.
        static int32_t s_counter = 0;
        char name[48];
        std::snprintf(name, sizeof name, "@@DbgRef%d@@", s_counter++);
        const int32_t var = Variable_FindOrAddSlot(nullptr, name);
        Variable_SetOnObject(g_GlobalObject, var, k_DbgNoIndex, &args[1]);
        ref = DBGRef_CreateFromObject(name, g_GlobalObject, var, k_DbgNoIndex);
    } else {
        RaiseError("argument 1 needs to be function");
        return;
    }
    const int32_t w = present(argc, args, 2) ? RValue_ToInt32(&args[2]) : 150;
    const int32_t h = present(argc, args, 3) ? RValue_ToInt32(&args[3]) : 25;
    DBG_AddButton(label.get(), ref, w, h);
}

void F_DbgCheckbox(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DBG_AddCheckBox(Label(argc, args, 1).get(), ref_arg(argc, args, 0));
}

void F_DbgColour(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DBG_AddColour(Label(argc, args, 1).get(), ref_arg(argc, args, 0));
}

void F_DbgWatch(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    DBG_AddWatch(Label(argc, args, 1).get(), ref_arg(argc, args, 0));
}

constexpr double k_SliderMin = 2.2250738585072014e-308;
constexpr double k_SliderMax = 1.7976931348623157e308;

void F_DbgSlider(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const double lo = present(argc, args, 1) ? RValue_ToReal(&args[1]) : k_SliderMin;
    const double hi = present(argc, args, 2) ? RValue_ToReal(&args[2]) : k_SliderMax;
    DBG_AddSlider(Label(argc, args, 3).get(), ref_arg(argc, args, 0), lo, hi);
}

void F_DbgSliderInt(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    // Without limits the integer slider spans the 32-bit range (kept to half of it by the UI).
    const int32_t lo = present(argc, args, 1) ? RValue_ToInt32(&args[1]) : INT32_MIN;
    const int32_t hi = present(argc, args, 2) ? RValue_ToInt32(&args[2]) : INT32_MAX;
    DBG_AddSliderInt(Label(argc, args, 3).get(), ref_arg(argc, args, 0), lo, hi);
}

void F_DbgDropDown(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const int32_t ref = ref_arg(argc, args, 0);
    if (argc > 1 && args[1].Is(RValueKind::Array) && args[1].arr != nullptr) {
        RefArray* values = args[1].arr;
        std::vector<std::string> texts;
        const bool has_labels = argc > 2 && args[2].Is(RValueKind::Array) && args[2].arr != nullptr;
        const RefArray* source = has_labels ? args[2].arr : values;
        for (int32_t i = 0; i < source->m_length; ++i) texts.push_back(RValue_TextOf(&source->m_items[i]));
        std::vector<const char*> labels;
        for (const std::string& t : texts) labels.push_back(t.c_str());
        DBG_AddDropDown(Label(argc, args, has_labels ? 3 : 2).get(), ref, values->m_items, values->m_length,
                        labels.data(), int32_t(labels.size()));
        return;
    }
    const std::string spec = text_arg(argc, args, 1);
    DBG_AddDropDownSpec(Label(argc, args, 2).get(), ref, spec.c_str());
}

void F_DbgSprite(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const int32_t w = present(argc, args, 3) ? RValue_ToInt32(&args[3]) : -1;
    const int32_t h = present(argc, args, 4) ? RValue_ToInt32(&args[4]) : -1;
    DBG_AddSprite(Label(argc, args, 2).get(), ref_arg(argc, args, 0), ref_arg(argc, args, 1), w, h);
}

void F_DbgText(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    if (argc > 0 && is_dbgref(args[0])) {
        DBG_AddText(nullptr, ref_arg(argc, args, 0));
        return;
    }
    const std::string text = text_arg(argc, args, 0);
    DBG_AddText(text.c_str(), -1);
}

void F_DbgTextInput(RValue&, CInstance*, CInstance*, int argc, RValue* args)
{
    const std::string type = present(argc, args, 2) ? RValue_TextOf(&args[2]) : "s";
    int32_t kind = 1;
    if (!type.empty() && (type[0] == 'd' || type[0] == 'i')) kind = 2;
    if (!type.empty() && (type[0] == 'f' || type[0] == 'g' || type[0] == 'r')) kind = 3;
    DBG_AddTextInput(Label(argc, args, 1).get(), ref_arg(argc, args, 0), kind);
}

void F_DbgSameLine(RValue&, CInstance*, CInstance*, int, RValue*) { DBG_AddSameLine(); }

void F_DbgAddFontGlyphs(RValue& result, CInstance*, CInstance*, int argc, RValue* args)
{
    free_value(&result);
    value_from_real(&result, 0);
    const std::string name = text_arg(argc, args, 0);
    std::vector<uint8_t> bytes;
    if (!SaveArea_LoadFile(name.c_str(), &bytes) && !BundleArea_LoadFile(name.c_str(), &bytes)) return;
    if (bytes.empty()) return;
    // The UI reads the bytes again on every later rebuild: they stay for the process's life.
    auto* kept = static_cast<uint8_t*>(KNL_ALLOC(bytes.size(), false));
    std::copy(bytes.begin(), bytes.end(), kept);
    const int32_t size = present(argc, args, 1) ? RValue_ToInt32(&args[1]) : 8;
    const int32_t kind = present(argc, args, 2) ? RValue_ToInt32(&args[2]) : -1;
    DBG_AddFontGlyphs(kept, int32_t(bytes.size()), size, kind);
    value_from_real(&result, 1);
}

void F_IsMouseOverDebugOverlay(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    free_value(&result);
    value_from_bool(&result, DebugOverlay_WantsMouse());
}

void F_IsKeyboardUsedDebugOverlay(RValue& result, CInstance*, CInstance*, int, RValue*)
{
    free_value(&result);
    value_from_bool(&result, DebugOverlay_WantsKeyboard());
}

const BuiltinSupply k_rows[] = {
    {"ref_create", F_RefCreate},
    {"dbg_view", F_DbgView},
    {"dbg_section", F_DbgSection},
    {"dbg_slider", F_DbgSlider},
    {"dbg_drop_down", F_DbgDropDown},
    {"dbg_watch", F_DbgWatch},
    {"dbg_same_line", F_DbgSameLine},
    {"dbg_button", F_DbgButton},
    {"dbg_text_input", F_DbgTextInput},
    {"dbg_checkbox", F_DbgCheckbox},
    {"dbg_colour", F_DbgColour},
    {"dbg_color", F_DbgColour},
    {"dbg_text", F_DbgText},
    {"dbg_sprite", F_DbgSprite},
    {"dbg_view_delete", F_DbgViewDelete},
    {"dbg_view_exists", F_DbgViewExists},
    {"dbg_section_delete", F_DbgSectionDelete},
    {"dbg_section_exists", F_DbgSectionExists},
    {"dbg_slider_int", F_DbgSliderInt},
    {"dbg_add_font_glyphs", F_DbgAddFontGlyphs},
    {"is_mouse_over_debug_overlay", F_IsMouseOverDebugOverlay},
    {"is_keyboard_used_debug_overlay", F_IsKeyboardUsedDebugOverlay},
};

}  // namespace

void Debug_SupplyBuiltins() { Builtin_SupplyAll(k_rows); }
