// What the object runtime needs of the layers above it: variable names, method calls, the
// language's property reads, the root objects of other subsystems and the game speed. Each
// service is a hook that the owning subsystem installs; until it does, a small core stand-in
// answers (a name table of its own, no roots, 60 frames a second).
#pragma once

#include <cstdint>

struct RValue;
class QJObjectBase;
class CInstance;

// The signature of compiled scripts and method bodies: (self, other, result, argc, argv).
using ScriptFunction = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** args);

struct ObjectServices {
    // Variable names: the id of a name, adding it when new; -1 when unknown (find).
    int32_t (*find_or_add_slot)(const char* name);
    int32_t (*find_slot)(const char* name);
    // The built-in variable index of a name, -1 when none.
    int32_t (*builtin_variable_index)(const char* name);
    // Calls a method value with self and other; false when it is no method.
    bool (*call_method)(const RValue* method, QJObjectBase* self, QJObjectBase* other, RValue* result, int32_t argc,
                        RValue** args);
    // The language-level property read along the prototype chain (the "dispose" lookup).
    bool (*get_property)(QJObjectBase* obj, const char* name, RValue* out);
    // Root objects of the layer, camera and debugger systems (null when none).
    QJObjectBase* (*layer_root)();
    QJObjectBase* (*camera_root)();
    QJObjectBase* (*debugger_root)();
    // Whether a room is current (roots are gathered only then).
    bool (*room_is_current)();
    // The game speed in frames per second.
    double (*game_fps)();
    // Built-in function count and whether a script index exists (IsMethodOrFunction).
    int32_t (*builtin_count)();
    bool (*script_exists)(int32_t index);
    // Makes a new object a plain struct (class "Object", the shared struct prototype).
    void (*init_plain_struct)(QJObjectBase* obj);
};

// The installed services (never null; the core stand-ins fill whatever is unset).
ObjectServices& Services();
// Puts the core stand-ins back (tests).
void ObjectServices_Reset();

// Calls a method value with the object as self and other; nothing when it is no method.
void CallIfMethodOnSelf(const RValue* method, QJObjectBase* self);

// "-headless": gc_collect does nothing in a headless run.
extern bool g_Headless;
