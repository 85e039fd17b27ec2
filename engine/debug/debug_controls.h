// The control kinds of a debug section (internal to the debug area): what each holds; their
// drawing, saving and restoring live in debug_controls.cpp.
#pragma once

#include <cstdint>

#include "engine/debug/debug_views.h"

// The base of every control with a label and a reference.
class DBGLabelled : public DBGControl {
public:
    DBGLabelled(const char* label, DBGRef* ref, int32_t full);
    ~DBGLabelled() override;
    // The two-column frame: the label, then the widget part when there is a reference.
    void Draw() override;
    void SaveValue(json_object* object) override;
    void RestoreValue(const char* key, json_object* value) override;
    // Draws the widget with the value just read (readable: whether the read worked); writes
    // back on a change.
    virtual void DrawWidget(RValue& value, bool readable) = 0;
    // Whether the control saves and restores its value (Copy / Paste).
    virtual bool HasValue() const { return true; }

    char* label = nullptr;
    DBGRef* ref = nullptr;
};

class DBGButton : public DBGLabelled {
public:
    DBGButton(const char* label, DBGRef* ref, int32_t w, int32_t h) : DBGLabelled(label, ref, 1), width(w), height(h) {}
    void Draw() override;
    void DrawWidget(RValue&, bool) override {}
    bool HasValue() const override { return false; }
    int32_t width, height;
};

class DBGCheckBox : public DBGLabelled {
public:
    using DBGLabelled::DBGLabelled;
    void DrawWidget(RValue& value, bool readable) override;
    bool value = false;
};

class DBGColour : public DBGLabelled {
public:
    using DBGLabelled::DBGLabelled;
    void DrawWidget(RValue& value, bool readable) override;
};

class DBGDropDown : public DBGLabelled {
public:
    DBGDropDown(const char* label, DBGRef* ref) : DBGLabelled(label, ref, 0) {}
    ~DBGDropDown() override;
    void DrawWidget(RValue& value, bool readable) override;
    // The selected item for a value: the first match, item 0 when none.
    int32_t Selected(const RValue& value, bool readable) const;

    int32_t count = 0;
    char* specifier = nullptr;
    char** labels = nullptr;
    RValue* values = nullptr;     // array form
    int64_t* integers = nullptr;  // specifier form
};
// The specifier form's items: "Low,Mid,High" gives 0, 1, 2; "A:5,B,C:1" gives 5, 6, 1.
DBGDropDown* DropDown_FromSpecifier(const char* label, DBGRef* ref, const char* specifier);

class DBGSlider : public DBGLabelled {
public:
    DBGSlider(const char* label, DBGRef* ref, double lo, double hi) : DBGLabelled(label, ref, 0), minimum(lo), maximum(hi) {}
    void DrawWidget(RValue& value, bool readable) override;
    double minimum, maximum;
};

class DBGSliderInt : public DBGSlider {
public:
    using DBGSlider::DBGSlider;
    void DrawWidget(RValue& value, bool readable) override;
};

class DBGSprite : public DBGLabelled {
public:
    DBGSprite(const char* label, DBGRef* sprite, DBGRef* frame, int32_t w, int32_t h)
        : DBGLabelled(label, sprite, 0), frame_ref(frame), width(w), height(h)
    {
    }
    void Draw() override;
    void DrawWidget(RValue&, bool) override {}
    void SaveValue(json_object* object) override;
    void RestoreValue(const char* key, json_object* value) override;
    DBGRef* frame_ref;
    int32_t width, height;
};

class DBGText : public DBGLabelled {
public:
    DBGText(const char* label, DBGRef* ref) : DBGLabelled(label, ref, 1) {}
    void Draw() override;
    void DrawWidget(RValue&, bool) override {}
    bool HasValue() const override { return false; }
};

class DBGTextInput : public DBGLabelled {
public:
    DBGTextInput(const char* label, DBGRef* ref, int32_t type);
    ~DBGTextInput() override;
    void DrawWidget(RValue& value, bool readable) override;
    char* buffer = nullptr;
    int32_t buffer_size = 1024;
    int32_t value_type = 1;
};

class DBGWatch : public DBGLabelled {
public:
    using DBGLabelled::DBGLabelled;
    void Draw() override;
    void DrawWidget(RValue&, bool) override {}
    bool HasValue() const override { return false; }
};

class DBGSameLine : public DBGControl {
public:
    DBGSameLine() { full_width = 1; }
    void Draw() override;
};

// One executed console line (kept in the console's history).
class LogText : public DBGControl {
public:
    explicit LogText(const char* text);
    ~LogText() override;
    char* text = nullptr;
};

// The new value for a colour edit: red, green and blue in 0..1 and the carried alpha byte.
int64_t Colour_FromEditor(const float rgb[3], float alpha);
