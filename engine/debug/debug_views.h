// Debug references and the script-built debug views: the reference table with its reads and
// writes, the views, sections and controls of the debug-view host, their add, delete and exists
// operations, and the queue of button presses. Main thread only.
#pragma once

#include <cstdint>

#include "engine/core/rvalue.h"

struct json_object;
class QJObjectBase;
class CWeakRef;

// ---- references ----
constexpr int32_t k_DbgNoIndex = int32_t(0x80000000u);

struct DBGRef {
    DBGRef* parent = nullptr;
    DBGRef* key = nullptr;
    CWeakRef* target = nullptr;
    int32_t variable_id = -1;
    int32_t array_index = k_DbgNoIndex;
    char* name = nullptr;
};

// Each returns the new reference's handle (its index in the table), -1 when it cannot be made.
int32_t DBGRef_CreateFromObject(const char* name, QJObjectBase* object, int32_t variable_id, int32_t array_index);
int32_t DBGRef_CreateFromWeakObject(const char* name, QJObjectBase* object, int32_t variable_id, int32_t key);
int32_t DBGRef_CreateMember(int32_t parent, int32_t array_index);
int32_t DBGRef_CreateMemberIndex(int32_t parent, int32_t variable_id, int32_t array_index);
int32_t DBGRef_CreateFromRefs(int32_t parent, int32_t key);
// The reference of a handle: null unless 0 <= handle < count (a handle forged between the
// count and the table's capacity names nothing).
DBGRef* DBGRef_Get(int32_t handle);
int32_t DBGRef_Count();
int32_t DBGRef_Capacity();
// The referenced value now; false (out undefined) when it cannot be read.
bool DBGRef_Read(const DBGRef* ref, RValue* out);
bool DBGRef_Write(const DBGRef* ref, RValue* value);

// ---- views, sections, controls ----
class DBGControl {
public:
    DBGControl();
    virtual ~DBGControl();
    virtual void Draw() {}
    virtual void SaveValue(json_object*) {}
    virtual void RestoreValue(const char*, json_object*) {}

    DBGControl* next = nullptr;
    DBGControl* previous = nullptr;
    int32_t full_width = 0;
    int32_t id = 0;
    int32_t column_mask = 1;
};

class DBGSection : public DBGControl {
public:
    DBGSection(const char* name, bool open_by_default);
    ~DBGSection() override;
    void Draw() override;
    void Append(DBGControl* control);

    char* name = nullptr;
    DBGControl* first = nullptr;
    DBGControl* last = nullptr;
    bool open_by_default = true;
};

class DBGView : public DBGControl {
public:
    DBGView(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
    ~DBGView() override;
    void Draw() override;

    char* name = nullptr;
    bool visible = true;
    bool collapsed = false;
    int32_t x = -1, y = -1, width = 500, height = 400;
    DBGSection* first = nullptr;
    DBGSection* last = nullptr;
};

// The add operations: a null label takes the reference's name; a handle outside the table adds
// nothing (false). Each opens the debug-view host (flag bits 0x40000100).
DBGView* DBG_AddView(const char* name, bool visible, int32_t x, int32_t y, int32_t width, int32_t height);
DBGSection* DBG_AddSection(const char* name, bool open_by_default);
bool DBG_AddButton(const char* label, int32_t ref, int32_t width, int32_t height);
bool DBG_AddCheckBox(const char* label, int32_t ref);
bool DBG_AddColour(const char* label, int32_t ref);
bool DBG_AddDropDownSpec(const char* label, int32_t ref, const char* specifier);
// Values and their labels (count each); labels may be fewer than values (the rest show the
// values' texts).
bool DBG_AddDropDown(const char* label, int32_t ref, const RValue* values, int32_t count, const char* const* labels,
                     int32_t label_count);
bool DBG_AddSlider(const char* label, int32_t ref, double minimum, double maximum);
bool DBG_AddSliderInt(const char* label, int32_t ref, int32_t minimum, int32_t maximum);
bool DBG_AddSprite(const char* label, int32_t sprite_ref, int32_t frame_ref, int32_t width, int32_t height);
bool DBG_AddText(const char* label, int32_t ref);
// type: 1 text, 2 integer, 3 real.
bool DBG_AddTextInput(const char* label, int32_t ref, int32_t type);
bool DBG_AddWatch(const char* label, int32_t ref);
bool DBG_AddSameLine();

// Views and sections are named to scripts by their id (unique for the process, never reused),
// so a deleted one is simply not found again.
DBGView* DBG_FindView(int32_t id);
DBGSection* DBG_FindSection(int32_t id);
bool DBG_DeleteView(DBGView* view);
bool DBG_DeleteSection(DBGSection* section);
bool DBG_ViewExists(const DBGView* view);
bool DBG_SectionExists(const DBGSection* section);
template <typename Fn>
void DBG_ForEachView(Fn fn);
DBGView* DBG_FirstView();
// Destroys every view (a new overlay start).
void DBG_ResetViews();
// Draws every view (the host window's Draw).
void DBG_DrawViews();

// A button press: the function value is called at the next update with one argument (0, or
// the value parsed from json_text when given).
void DebugCallback_Queue(const RValue& function, const char* json_text);
int32_t DebugCallback_Pending();

template <typename Fn>
void DBG_ForEachView(Fn fn)
{
    for (DBGView* v = DBG_FirstView(); v != nullptr; v = static_cast<DBGView*>(v->next)) fn(v);
}
