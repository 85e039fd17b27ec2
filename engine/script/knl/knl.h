// The layer game scripts are written in: a value handle with the language's operators, name
// slots resolved once at start-up, scoped frames, calls of built-ins, scripts and methods,
// struct and array literals, and thrown values. A script reads like the script it stands for:
//
//     static knl::Var cards{"cards"};
//     static knl::Fn array_length{"array_length"};
//
//     KNL_SCRIPT(hand_size) {                       // function hand_size(hand) {
//         knl::Value hand = f.arg(0);               //     return array_length(hand.cards);
//         return f.ret(array_length(hand[cards]));  // }
//     }
//
// `with`, `new` and constructors read the same way:
//
//     With(all, [&] { f[hp] -= 1; });               // with (all) hp -= 1;
//     Value c = New(Card, "hearts", 5);             // var c = new Card("hearts", 5);
#pragma once

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <new>
#include <string>
#include <type_traits>

#include "engine/core/compare.h"
#include "engine/core/conversion.h"
#include "engine/core/exception.h"
#include "engine/core/hash_map.h"
#include "engine/core/instance.h"
#include "engine/core/operators.h"
#include "engine/core/qj_object.h"
#include "engine/core/ref_array.h"
#include "engine/core/reference.h"
#include "engine/core/rvalue.h"
#include "engine/core/trace_frame.h"
#include "engine/script/builtin_fast_paths.h"
#include "engine/script/builtin_registry.h"
#include "engine/script/builtin_variables.h"
#include "engine/script/builtin_vars_services.h"
#include "engine/script/calls.h"
#include "engine/script/compiled_function.h"
#include "engine/script/knl/knl_constants.h"
#include "engine/script/profile_sections.h"
#include "engine/script/variable_access.h"

class CInstance;
class QJObjectBase;

// A script: defines the compiled function knl_Script_<name> the runtime finds it by. Its body
// sees its frame as f (arguments, self and other, the result), like the language's implicit
// self and argument; f names the trace frame after the script.
#define KNL_SCRIPT(name)                                                                             \
    static RValue& knl_body_##name(knl::Frame& f);                                                  \
    RValue& knl_Script_##name(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv) \
    {                                                                                                \
        knl::Frame f(#name, self, other, result, argc, argv);                                        \
        return knl_body_##name(f);                                                                   \
    }                                                                                                \
    static RValue& knl_body_##name(knl::Frame& f)
// An object event: defines knl_Object_<object>_<event>_<number>, which event dispatch runs with
// the instance as self and the event's other instance (the one collided with, the with block's
// old self) as other. Its body sees its frame as f; `return;` ends it.
//
//     KNL_EVENT(oMover, Step, 0) {          // oMover's Step event:
//         f[x] += 4;                         //     x += 4;
//     }
#define KNL_EVENT(object, event, number)                                                             \
    KNL_CODE_(knl_Object_##object##_##event##_##number, "knl_Object_" #object "_" #event "_" #number)
// A room's creation code, or an instance's creation or pre-create code in a room: defines
// knl_RoomCC_<name>, the name the manifest's "creation_code" list gives it.
#define KNL_ROOM_CODE(name) KNL_CODE_(knl_RoomCC_##name, "knl_RoomCC_" #name)
// A global script's initialiser: defines knl_GlobalScript_<name>, run once at start-up, in the
// manifest's "global_scripts" order, with the global object as self.
#define KNL_GLOBAL_SCRIPT(name)                                                                      \
    static void knl_body_GlobalScript_##name(knl::Frame& f);                                       \
    RValue& knl_GlobalScript_##name(CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv) \
    {                                                                                                \
        knl::Frame f("knl_GlobalScript_" #name, self, other, result, argc, argv);                    \
        knl_body_GlobalScript_##name(f);                                                             \
        return result;                                                                               \
    }                                                                                                \
    static void knl_body_GlobalScript_##name(knl::Frame& f)
// The shape shared by events and room code: (self, other), no arguments, no result.
#define KNL_CODE_(function, trace_name)                                                              \
    static void function##_body(knl::Frame& f);                                                     \
    void function(CInstance* self, CInstance* other)                                                 \
    {                                                                                                \
        knl::Value knl_result;                                                                       \
        knl::Frame f(trace_name, self, other, knl_result.raw(), 0, nullptr);                         \
        function##_body(f);                                                                          \
    }                                                                                                \
    static void function##_body(knl::Frame& f)
// A constructor (`function name(...) constructor`): a script whose body runs with self the
// struct that `new` made; the data file marks its script as a constructor.
#define KNL_CONSTRUCTOR(name) KNL_SCRIPT(name)
// A method body (a function declared inside a script or struct literal), the same way; use
// Method(name) for its value.
#define KNL_METHOD(name)                                                                             \
    static RValue* knl_body_##name(knl::Frame& f);                                                  \
    static RValue* name(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv) \
    {                                                                                                \
        knl::Frame f(#name, self, other, result, argc, argv);                                        \
        return knl_body_##name(f);                                                                   \
    }                                                                                                \
    static RValue* knl_body_##name(knl::Frame& f)
// The parameters of a hand-written compiled function, handed on to its Frame.
#define KNL_ARGS self, other, result, argc, argv

// The few operations of a script's inner loops (element reads and writes, the number paths of
// the operators) are always inlined: left to the inliner's size estimate, a store of an
// element is called instead, and the loop's locals, whose addresses it then takes, live in
// memory.
#define KNL_HOT_INLINE [[gnu::always_inline]] inline

namespace knl {

class Value;
class Member;
class Element;
class Frame;

namespace detail {
// The getter and setter of each of an instance's own built-in variables (x, y, speed ...) by
// id, found when the slots are resolved (engine state such as async_load has none): a member
// access of one on an instance calls them straight, as the general path ends up doing, and
// reads a plain float field without its getter.
struct InstanceAccessors {
    BuiltinVarGetter get = nullptr;
    BuiltinVarSetter set = nullptr;
    // The float field get reads, when that is all it does: read where it lies.
    BuiltinVarField field = nullptr;
};
extern const InstanceAccessors* g_instance_accessor_table;
extern uint32_t g_instance_accessor_count;
} // namespace detail

// ---- slots: names resolved to ids once, at start-up ----

// A variable name (a member, an instance or a global variable, or a built-in variable).
class Var {
public:
    explicit Var(const char* name);
    ~Var();
    Var(const Var&) = delete;
    Var& operator=(const Var&) = delete;
    const char* name() const { return m_name; }
    // The variable id; raises an error when start-up has not resolved the slot.
    int32_t id() const
    {
        if (m_id < 0) unresolved();
        return m_id;
    }
    // Where the variable was last found in an object's member map: members read through this
    // slot look there first and fall back to the search when another variable sits there (an
    // object of another shape, a variable not made yet), which moves the hint.
    int32_t* hint() const { return &m_hint; }
    // The member maps' hash of the id, kept beside it so that a member read through the slot
    // compares the entry at the hint with it as it is.
    int32_t hash() const { return m_hash; }
    // The accessors of the instance's own built-in variable this names, found when the slot
    // is resolved (null for every other name): a member read or written through the slot
    // finds them without the table's bounds test and index.
    const detail::InstanceAccessors* instance_accessors() const { return m_accessors; }

private:
    friend int ResolveSlots();
    void unresolved() const;
    const char* m_name;
    int32_t m_id = -1;
    mutable int32_t m_hint = 0;
    int32_t m_hash = 0;
    const detail::InstanceAccessors* m_accessors = nullptr;
    Var* m_next = nullptr;
    Var* m_prev = nullptr;
};

namespace detail {
inline constexpr char k_x_name[] = "x";
inline constexpr char k_y_name[] = "y";
} // namespace detail

// A slot naming one of the float built-ins of an instance that compiled events read and write
// most (x, y), and known to name it when the code is compiled. A Var learns only at start-up
// what its name is, so each access through one tests at run time which kind of variable it
// meets; through this slot a read on an instance is the field itself and a write of a number
// is the built-in's own store. On a struct (self in a method) and for a value that is not a
// number it is the member its name gives, as through a Var.
template <float CInstance::*Field, void (*Store)(CInstance*, float), const char* Name>
class InstanceFloatVar : public Var {
public:
    InstanceFloatVar() : Var(Name) {}
};
using XVar = InstanceFloatVar<&CInstance::m_x, InstanceVar_StoreX, detail::k_x_name>;
using YVar = InstanceFloatVar<&CInstance::m_y, InstanceVar_StoreY, detail::k_y_name>;

// Anything callable by name: a built-in, a script (plain or "knl_Script_" name) or an
// extension function. Calls run with the current frame's self and other.
class Fn {
public:
    explicit Fn(const char* name);
    ~Fn();
    Fn(const Fn&) = delete;
    Fn& operator=(const Fn&) = delete;
    const char* name() const { return m_name; }
    int32_t id() const
    {
        if (m_id < 0) unresolved();
        return m_id;
    }

    template <class... A>
    Value operator()(const A&... args) const;
    Value call(const Value* args, int argc) const;
    // The same over the argument values' own cells, the shape compiled calls take.
    inline Value call_argv(RValue** argv, int argc) const;
    // An unbound method value calling this function (the script's `method(undefined, f)`).
    Value method() const;
    // The compiled function a call goes straight to (this names a script with compiled code,
    // and the scripts are bound), or null: the call then goes through the function table.
    KnlScriptFn compiled_script() const { return m_script; }

    // The id of a slot that start-up resolved to nothing (-1 is a slot not resolved yet).
    static constexpr int32_t k_NoFunction = -2;

private:
    friend int ResolveSlots();
    friend void LinkScripts();
    void unresolved() const;
    // Takes the compiled function of the script this names, when it names one.
    void link_script();
    // A call whose arguments are made values first (the ones that are not values already).
    template <class... A>
    Value call_over_copies(const A&... args) const;
    // A call of anything but a compiled script: through the runtime's function table.
    void call_by_id(RValue& result, RValue** argv, int argc) const;
    // The in-place case of the built-in this names (array_length, array_push ...), or null:
    // read from the registry's table at each call, so a rebound built-in is seen at once; none
    // while the profiler runs, which times each built-in's call as its own section.
    BuiltinFastPath fast_path() const
    {
        if (uint32_t(m_id) >= uint32_t(g_BuiltinFastPathCount) || ProfilerActive) return nullptr;
        return g_BuiltinFastPaths[m_id];
    }
    const char* m_name;
    int32_t m_id = -1;
    // The compiled function of a script (found with the id), called without a look-up, and
    // the script's code number, which names its profiler section.
    KnlScriptFn m_script = nullptr;
    int32_t m_code = -1;
    Fn* m_next = nullptr;
    Fn* m_prev = nullptr;
};

// Resolves every Var and Fn alive now; answers how many Fn names nothing registers (each such
// name once, on the debug console as "knl: no function called NAME"). Start-up calls it in
// every pass, when it resolves the compiled game's own slots: after the game data's chunks
// are read, so scripts, built-ins and variable names are all known.
int ResolveSlots();
// Points every Fn naming a script at the script's compiled function. Slots are resolved while
// the data file is read, before the scripts are bound to their compiled functions; binding
// calls this, so that a script call goes straight to its function rather than through the
// function table.
void LinkScripts();

// Names learnt while the game runs (a test harness reading a name from its script), resolved
// as slots are: a function's id (scripts first, under their plain or "knl_Script_" name, then
// built-ins and extension functions), -1 when nothing is called so; a variable's id, a new
// name getting a slot of its own.
int32_t FunctionIdOf(const char* name);
int32_t VariableIdOf(const char* name);

// ---- values ----

namespace detail {
// The out-of-line halves of the value operations. Each takes the cells it reads by value and
// answers the new cell, never the address of a value: a local value whose address reaches no
// call can live in registers for a whole loop, which is most of the cost of a script's inner
// loop. They do what the runtime's operations do on the cells themselves.
void add_ref(RValue v);
void release(RValue v);
// dst = src over the counted kinds: the new reference is taken before the old one is dropped,
// so assigning a value to itself (or a text to a value holding its last reference) is safe.
RValue assign(RValue dst, RValue src);
// dst = src, src's reference taken over: the old reference is dropped, nothing new is taken.
RValue replace(RValue dst, RValue src);
int32_t to_int(RValue v);
bool truthy(RValue v);
double real(RValue v);
RValue add_assign(RValue l, RValue r);
RValue sub_assign(RValue l, RValue r);
RValue mul_assign(RValue l, RValue r);
RValue div_assign(RValue l, RValue r);
RValue mod_assign(RValue l, RValue r);
RValue increment(RValue v);
RValue decrement(RValue v);
bool equals(RValue l, RValue r);
bool less(RValue l, RValue r);
bool less_equal(RValue l, RValue r);
bool greater(RValue l, RValue r);
bool greater_equal(RValue l, RValue r);
inline bool is_number_cell(const RValue& v) { return (v.kind & k_RValueKindMask) == 0; }
// The comparison a proxy makes with a number written in the code (see compare_with_number).
enum class Order { Less, LessEqual, Greater, GreaterEqual, Equal };
// A number's payload read and written as the integer word it lies in, moved to and from a
// vector register by one instruction each way (never through memory). The compiler splits a
// local value into its words: read and written as a double, a loop's counter or sum is a
// vector register, which every call loses and unwinding cannot keep, so the value lives on
// the stack and each turn of the loop waits for it to come back from memory. As an integer
// word it lives in a register that calls and unwinding keep. A cell that lies in memory (an
// argument, an element) is loaded straight into the vector register instead: through an
// integer register first, the number waits one more move on its way to the arithmetic, which
// in a script called in a loop lies on the path from the caller's sum to the result.
[[gnu::always_inline]] inline double number_of(const RValue& v)
{
#if defined(__x86_64__)
    double d;
    asm("movq %1, %0" : "=x"(d) : "rm"(v.v64));
    return d;
#else
    return std::bit_cast<double>(v.v64);
#endif
}
[[gnu::always_inline]] inline void set_number(RValue& v, double d)
{
#if defined(__x86_64__)
    int64_t bits;
    asm("movq %1, %0" : "=r"(bits) : "x"(d));
    v.v64 = bits;
#else
    v.v64 = std::bit_cast<int64_t>(d);
#endif
}
} // namespace detail

class Value {
public:
    Value() { value_from_undefined(&m_v); m_v.flags = 0; }
    Value(double d) { value_from_real(&m_v, d); m_v.flags = 0; }
    Value(int i) { value_from_int(&m_v, i); m_v.flags = 0; }
    Value(int64_t i) { value_from_int64(&m_v, i); m_v.flags = 0; }
    Value(const char* text) { RValue_InitString(&m_v, text); m_v.flags = 0; }
    Value(const std::string& text) : Value(text.c_str()) {}
    // Only a real bool becomes a bool value (pointers must not slip in through it).
    template <class B, std::enable_if_t<std::is_same_v<B, bool>, int> = 0>
    Value(B b) { value_from_bool(&m_v, b ? 1 : 0); m_v.flags = 0; }
    Value(const RValue& v) { copy_from(v); }
    Value(const Value& v) { copy_from(v.m_v); }
    Value(Value&& v) noexcept { take(v.m_v); }
    Value(const Member& m);
    Value(const Element& e);
    Value& operator=(const Value& v)
    {
        if (!RValue_IsCounted(m_v) && !RValue_IsCounted(v.m_v)) {
            m_v.v64 = v.m_v.v64;
            m_v.flags = v.m_v.flags;
            m_v.kind = v.m_v.kind;
        } else {
            m_v = detail::assign(m_v, v.m_v);
        }
        return *this;
    }
    Value& operator=(Value&& v) noexcept
    {
        if (this != &v) {
            if (RValue_IsCounted(m_v)) detail::release(m_v);
            take(v.m_v);
        }
        return *this;
    }
    // Always inlined, on unwinding paths too: a call of the destructor takes the value's
    // address, which keeps a loop's local in memory for the whole function.
    [[gnu::always_inline]] ~Value()
    {
        if (RValue_IsCounted(m_v)) detail::release(m_v);
    }

    // Hands this value's cell (and its reference) to the caller; this is left undefined.
    RValue release_cell()
    {
        RValue out;
        RValue_StoreWords(&out, &m_v);
        value_from_undefined(&m_v);
        return out;
    }
    // Takes over v's reference; v is left undefined.
    static Value Adopt(RValue& v)
    {
        Value out;
        out.take(v);
        return out;
    }
    static Value Object(QJObjectBase* object);
    // A value cell seen as a value, without a copy (a Value is its cell and nothing else).
    static const Value& View(const RValue& v) { return reinterpret_cast<const Value&>(v); }
    // A reference value (an instance, an asset or a handle): type is one of the reference
    // type codes (k_RefInstance, k_RefObject, k_RefSprite ...), index the thing's number.
    static Value Ref(int32_t type, int32_t index);

    RValue& raw() { return m_v; }
    const RValue& raw() const { return m_v; }
    RValueKind kind() const { return m_v.Kind(); }
    bool is_undefined() const { return m_v.Is(RValueKind::Undefined) || m_v.Is(RValueKind::Unset); }
    bool is_number() const { return m_v.Is(RValueKind::Number); }
    bool is_string() const { return m_v.Is(RValueKind::String); }
    bool is_array() const { return m_v.Is(RValueKind::Array); }
    bool is_struct() const { return m_v.Is(RValueKind::Object); }
    bool is_ref() const { return m_v.Is(RValueKind::Ref); }
    QJObjectBase* object() const { return is_struct() ? m_v.obj : nullptr; }

    // The language's conversions: truth, number, integer and text.
    // A number (or a bool, which holds one) is true above one half, as the runtime's conversion
    // answers; that test is made here, every other kind goes to the conversion.
    bool truthy() const
    {
        return m_v.Is(RValueKind::Number) || m_v.Is(RValueKind::Bool) ? m_v.real > 0.5 : detail::truthy(m_v);
    }
    double real() const { return detail::is_number_cell(m_v) ? detail::number_of(m_v) : detail::real(m_v); }
    int32_t to_int() const;
    std::string text() const;
    explicit operator bool() const { return truthy(); }

    // target.name: a member of a struct or instance, or of the instances a number names.
    Member operator[](const Var& var) const;
    // array[index]: reads copy the element; writes go into this value's array.
    Element operator[](int index);
    Element operator[](const Value& index);
    Value at(int index) const;

    // Calls this method value with the current frame's self and other.
    template <class... A>
    Value operator()(const A&... args) const;
    Value call(const Value* args, int argc) const;
    // The same with self given (a bound method keeps its own).
    Value call_on(const Value& self, const Value* args, int argc) const;

    Value& operator+=(const Value& r);
    // sum += a[i]: a number element of a local array is added where it lies, without a copy.
    Value& operator+=(const Element& e);
    Value& operator-=(const Value& r);
    Value& operator*=(const Value& r);
    Value& operator/=(const Value& r)
    {
        m_v = detail::div_assign(m_v, r.m_v);
        return *this;
    }
    Value& operator%=(const Value& r)
    {
        m_v = detail::mod_assign(m_v, r.m_v);
        return *this;
    }
    Value& operator++();
    Value operator++(int)
    {
        Value old = *this;
        ++*this;
        return old;
    }
    Value& operator--();

private:
    // A copy of v's bits and a reference of its own to what v refers to.
    void copy_from(const RValue& v)
    {
        RValue_StoreWords(&m_v, &v);
        if (RValue_IsCounted(v)) detail::add_ref(v);
    }
    // Moves v's bits here and leaves v undefined. Word by word (the compiler would merge the
    // flags and the kind into one load): a value just written field by field (a script's
    // result, a number) is read back at once, and a load no wider than the store that wrote
    // it is forwarded from that store instead of waiting for it to land.
    void take(RValue& v)
    {
        RValue_StoreWords(&m_v, &v);
        value_from_undefined(&v);
    }
    RValue m_v;
};

inline Value operator+(const Value& l, const Value& r);
inline Value operator-(const Value& l, const Value& r);
inline Value operator*(const Value& l, const Value& r);
inline Value operator/(const Value& l, const Value& r);
inline Value operator%(const Value& l, const Value& r);
Value operator-(const Value& v);
inline bool operator==(const Value& l, const Value& r);
inline bool operator!=(const Value& l, const Value& r);
inline bool operator<(const Value& l, const Value& r);
inline bool operator<=(const Value& l, const Value& r);
inline bool operator>(const Value& l, const Value& r);
inline bool operator>=(const Value& l, const Value& r);
inline bool operator!(const Value& v) { return !v.truthy(); }
// value == "text" without making a string value of the text: a string compares byte by byte,
// as two strings do; any other kind takes the general comparison with a string. Taken for
// string literals only, so that 0 and null pointers never come here.
bool EqualsText(const Value& v, const char* text);
template <size_t N>
bool operator==(const Value& l, const char (&r)[N])
{
    return EqualsText(l, r);
}
template <size_t N>
bool operator!=(const Value& l, const char (&r)[N])
{
    return !EqualsText(l, r);
}

static_assert(sizeof(Value) == sizeof(RValue) && std::is_standard_layout_v<Value>, "a value is its cell");

namespace detail {
// An instance's own built-in variable (x, y, speed ...) read by its getter; undefined when
// the getter gives nothing.
Value read_instance_builtin(CInstance* inst, BuiltinVarGetter get);
// The same as a cell (its reference the caller's), returned in registers.
RValue read_instance_builtin_cell(CInstance* inst, BuiltinVarGetter get);
// The member map's search for id, leaving where it found it in *hint.
RValue* find_member_and_hint(const CHashMap* map, int32_t id, int32_t* hint);
// What an argument past the ones given reads (made at compile time: a script may run before
// the program's other statics are made).
inline constexpr RValue k_undefined_cell{{0.0}, 0, uint32_t(RValueKind::Undefined)};
} // namespace detail

// A member of some target, read when used as a value and written by assignment. Built-in
// variables are members like any other: f[x] is the instance's x, and the global ones (room,
// score, event_type ...) read and write the engine's state whichever target names them.
class Member {
public:
    // The ways a target is named: an object, a target number, or the global object.
    enum class Via { Object, Number, Global };
    Member(Via via, const Value& target, int32_t id)
        : m_via(via), m_object(via == Via::Object ? target.object() : nullptr), m_id(id), m_hash(CHashMap::HashOf(id)),
          m_builtin(accessors_of(id))
    {
        if (via != Via::Object) new (&m_target) Value(target);
    }
    // A member of an object (a struct or an instance; none reads undefined); a variable slot's
    // hint, when given, is where the member map is looked at first.
    Member(QJObjectBase* object, int32_t id, int32_t* hint = nullptr)
        : m_via(Via::Object), m_object(object), m_id(id), m_hash(CHashMap::HashOf(id)), m_hint(hint),
          m_builtin(accessors_of(id))
    {
    }
    // The same through a resolved slot, which knows its id's accessors already.
    Member(QJObjectBase* object, const Var& var)
        : m_via(Via::Object), m_object(object), m_id(var.id()), m_hash(var.hash()), m_hint(var.hint()),
          m_builtin(var.instance_accessors())
    {
    }
    Member(const Member& m)
        : m_via(m.m_via), m_object(m.m_object), m_id(m.m_id), m_hash(m.m_hash), m_hint(m.m_hint), m_builtin(m.m_builtin)
    {
        if (m_via != Via::Object) new (&m_target) Value(m.m_target);
    }
    [[gnu::always_inline]] ~Member()
    {
        if (m_via != Via::Object) m_target.~Value();
    }

    // A variable the object holds itself is read and written inline.
    Value get() const;
    // Every read get() does not finish inline.
    Value get_general() const;
    // The same as a cell (its reference the caller's), which comes back in registers: a value
    // is returned through memory, and the value a read makes would then live in memory on the
    // fast path too.
    [[gnu::noinline]] RValue get_general_cell() const;
    Member& operator=(const Value& v);
    // Element index of a built-in array variable (alarm[0], view_xview[1]) or of an array
    // member; k_NoElement for the whole value.
    Value get_at(int32_t index) const;
    void set_at(int32_t index, const Value& v) const;
    // Whether the id is a built-in variable's (or, on a struct, a member under such an id):
    // elements of those go through the variable's own indexed access.
    bool builtin_id() const { return m_id >= 0 && m_id < k_FirstVariableId; }
    static constexpr int32_t k_NoElement = INT32_MIN;
    static constexpr int32_t k_FirstVariableId = 100000;
    Member& operator=(const Member& m) { return *this = m.get(); }
    // A compound assignment reads and writes the member once; a plain number in a variable of
    // the object's own is changed where it lies.
    [[gnu::always_inline]] Member& operator+=(const Value& r)
    {
        if (RValue* cell; number_cell_for_write(cell) && detail::is_number_cell(r.raw())) {
            cell->real += r.raw().real;
            return *this;
        }
        if (!builtin_field_compound(Compound::Add, r)) compound_out_of_line(Compound::Add, r);
        return *this;
    }
    [[gnu::always_inline]] Member& operator-=(const Value& r)
    {
        if (RValue* cell; number_cell_for_write(cell) && detail::is_number_cell(r.raw())) {
            cell->real -= r.raw().real;
            return *this;
        }
        if (!builtin_field_compound(Compound::Sub, r)) compound_out_of_line(Compound::Sub, r);
        return *this;
    }
    [[gnu::always_inline]] Member& operator*=(const Value& r)
    {
        if (RValue* cell; number_cell_for_write(cell) && detail::is_number_cell(r.raw())) {
            cell->real *= r.raw().real;
            return *this;
        }
        if (!builtin_field_compound(Compound::Mul, r)) compound_out_of_line(Compound::Mul, r);
        return *this;
    }
    // hp -= f[damage]: with a member on the right, a number its object holds itself is taken
    // from its cell (a value made of it would have its kind tested again and be released);
    // everything else is read as a value first and assigned as above.
    [[gnu::always_inline]] Member& operator+=(const Member& r) { return compound_member(Compound::Add, r); }
    [[gnu::always_inline]] Member& operator-=(const Member& r) { return compound_member(Compound::Sub, r); }
    [[gnu::always_inline]] Member& operator*=(const Member& r) { return compound_member(Compound::Mul, r); }
    Member& operator++() { return *this += Value(1); }
    Member operator[](const Var& var) const { return get()[var]; }
    Element operator[](int index) const;
    Element operator[](const Value& index) const;
    // target.name(args): an unbound method runs with the target as self.
    template <class... A>
    Value operator()(const A&... args) const;

private:
    friend class Element;
    // The member's own cell (object targets only), for element writes.
    RValue* cell_for_write() const;
    // The cell of a game variable the object itself holds, for a read or a write that needs
    // no accessor, no built-in variable and no managed-object check; null otherwise.
    RValue* plain_cell(bool for_write) const;
    // The cell of a game variable the object itself holds, as plain_cell(true) finds it, when it
    // holds a number: a compound assignment's own (hp -= 1).
    // Written as a test that sets cell, so that the caller need not test the cell's address
    // as well (which the compiler cannot know is not null).
    bool number_cell_for_write(RValue*& cell) const;
    // The cell of a number the object holds itself in a game variable, as get() reads it
    // inline (no guard: a read).
    bool number_cell_for_read(RValue*& cell) const;
    // The object's own cell of the variable, or null; the object is not null.
    RValue* own_cell() const
    {
        RValue* cell;
        return find_own(cell) ? cell : nullptr;
    }
    // The same as a test that sets cell (a member map's entry always has a cell).
    bool find_own(RValue*& cell) const;
    // The accessors of an instance's own built-in variable when this member is one; null
    // otherwise.
    // (A member not of an object has no object: m_object is null for it.)
    const detail::InstanceAccessors* instance_builtin() const
    {
        if (m_builtin == nullptr || m_object == nullptr || m_object->Kind() != ObjectKind::Instance) return nullptr;
        return m_builtin;
    }
    // The table's accessors of an instance's own built-in variable id, or null.
    static const detail::InstanceAccessors* accessors_of(int32_t id)
    {
        return uint32_t(id) < detail::g_instance_accessor_count ? &detail::g_instance_accessor_table[id] : nullptr;
    }
    template <float CInstance::*F, void (*S)(CInstance*, float), const char* N>
    friend class InstanceFloatMember;
    enum class Compound { Add, Sub, Mul };
    // What each compound assignment makes of the current value and the right side, in double
    // precision, on every path that does the sum itself.
    static constexpr double applied(Compound op, double current, double right)
    {
        return op == Compound::Add ? current + right : op == Compound::Sub ? current - right : current * right;
    }
    // x += 4 on an instance's own built-in that is a plain float field with a setter: the
    // field is read where it lies and the sum written through the setter, as the general
    // path does with the getter's value; false (nothing done) for every other member.
    bool builtin_field_compound(Compound op, const Value& r) const;
    // The slow paths run on a copy of the proxy and of the operand's cell, so that neither the
    // proxy nor a local value is addressed on the fast path and both can live in registers.
    void compound_out_of_line(Compound op, const Value& r) const
    {
        const RValue cell = r.raw();
        detached().compound_slow(op, Value::View(cell));
    }
    // The copy the slow paths run on, made from the fields themselves for a member of an
    // object (the proxies of f[var]), whose address is then never taken.
    Member detached() const { return m_via == Via::Object ? Member(m_object, m_id, m_hint, m_builtin) : Member(*this); }
    Member(QJObjectBase* object, int32_t id, int32_t* hint, const detail::InstanceAccessors* builtin)
        : m_via(Via::Object), m_object(object), m_id(id), m_hash(CHashMap::HashOf(id)), m_hint(hint), m_builtin(builtin)
    {
    }
    void compound_slow(Compound op, const Value& r);
    Member& compound_member(Compound op, const Member& r);
    // Every case compound_member does not finish inline, on copies of both proxies.
    [[gnu::noinline]] static void compound_member_slow(Member l, Compound op, Member r);
    Via m_via;
    QJObjectBase* m_object = nullptr;  // Via::Object
    // Via::Number and Via::Global: the target number. A member of an object has none, so
    // that its proxy (f[var]) is nothing but the object, the id and the hint: nothing to make
    // or to end, and it lives in registers.
    union {
        Value m_target;
    };
    int32_t m_id;
    int32_t m_hash;                    // CHashMap::HashOf(m_id)
    int32_t* m_hint = nullptr;         // the variable slot's hint (Via::Object), or none
    // The accessors of the instance built-in variable m_id names, or null (accessors_of).
    const detail::InstanceAccessors* m_builtin = nullptr;
};

// The member an InstanceFloatVar names on some object (f[v_x]): read when used as a value,
// written by assignment, like a Member.
template <float CInstance::*Field, void (*Store)(CInstance*, float), const char* Name>
class InstanceFloatMember {
public:
    using Slot = InstanceFloatVar<Field, Store, Name>;
    InstanceFloatMember(QJObjectBase* object, const Slot& slot) : m_object(object), m_slot(slot) {}
    Value get() const;
    [[gnu::always_inline]] operator Value() const { return get(); }
    InstanceFloatMember& operator=(const Value& v);
    InstanceFloatMember& operator=(const InstanceFloatMember& m) { return *this = m.get(); }
    [[gnu::always_inline]] InstanceFloatMember& operator+=(const Value& r) { return compound(r, Member::Compound::Add); }
    [[gnu::always_inline]] InstanceFloatMember& operator-=(const Value& r) { return compound(r, Member::Compound::Sub); }
    [[gnu::always_inline]] InstanceFloatMember& operator*=(const Value& r) { return compound(r, Member::Compound::Mul); }
    // x += vx with a member on the right: a number the object holds itself is taken from its
    // cell, with no value made of it (whose kind, unknown once the general read joins the
    // inline one, would be tested again and released).
    [[gnu::always_inline]] InstanceFloatMember& operator+=(const Member& r) { return compound(r, Member::Compound::Add); }
    [[gnu::always_inline]] InstanceFloatMember& operator-=(const Member& r) { return compound(r, Member::Compound::Sub); }
    [[gnu::always_inline]] InstanceFloatMember& operator*=(const Member& r) { return compound(r, Member::Compound::Mul); }
    // x > 768: the field compared where it lies with a number written in the code, as its
    // value would compare.
    bool compare(double r, detail::Order order) const;

private:
    CInstance* instance() const
    {
        return m_object != nullptr && m_object->Kind() == ObjectKind::Instance ? static_cast<CInstance*>(m_object)
                                                                               : nullptr;
    }
    Member member() const { return Member(m_object, m_slot); }
    InstanceFloatMember& compound(const Value& r, Member::Compound op);
    InstanceFloatMember& compound(const Member& r, Member::Compound op);
    // Every other case of the member on the right: read as a value, then as compound(Value).
    // It takes a copy of the proxy, whose address then stays off the fast path.
    [[gnu::noinline]] void compound_member_slow(Member r, Member::Compound op) { compound(r.get(), op); }
    // The general paths, out of line so that the fast ones stay small where they are written.
    // They take a copy of the operand's cell, so that the operand's own address reaches no
    // call: a value read for the write (x += vx) then stays in registers.
    [[gnu::noinline]] Value get_slow() const { return member().get(); }
    [[gnu::noinline]] void set_slow(RValue v) const
    {
        Member m = member();
        m = Value::View(v);
    }
    [[gnu::noinline]] void compound_slow(RValue r, Member::Compound op) const;
    QJObjectBase* m_object;
    const Slot& m_slot;
};

// An element of an array held by a local value, a member or another element (a[i][j]).
// Proxies live for the expression they are made in; keep a Value, not a proxy.
class Element {
public:
    Element(Value* local, int index) : m_local(local), m_index(index) {}
    Element(const Member* member, int index) : m_member(member), m_index(index) {}
    Element(const Element* outer, int index) : m_outer(outer), m_index(index) {}
    Element(const Element&) = default;
    // A local array's element inside it is read and written inline; the rest takes the
    // general paths.
    Value get() const;
    Element& operator=(const Value& v);
    // keys[i] = "k" + string(i): a text made for the store is moved into the element, whose
    // reference it takes over, instead of counting a copy and letting the made one go.
    Element& operator=(Value&& v);
    Element& operator=(const Element& e) { return *this = e.get(); }
    Element& operator+=(const Value& r) { return *this = get() + r; }
    // The element's own cell when this is an element of a local array inside its bounds (read
    // there without a copy); null for every other element.
    RValue* cell_in_place() const
    {
        RValue* cell;
        return in_place(cell) ? cell : nullptr;
    }
    // The same as a test that sets cell, so that a caller need not test the cell's address
    // (which the compiler cannot know is not null) as well.
    bool in_place(RValue*& cell) const
    {
        if (m_local == nullptr) return false;
        const RValue& array = m_local->raw();
        if (!array.Is(RValueKind::Array) || array.arr == nullptr || uint32_t(m_index) >= uint32_t(array.arr->m_length))
            return false;
        cell = array.arr->m_items + m_index;
        return true;
    }
    Element& operator-=(const Value& r) { return *this = get() - r; }
    Member operator[](const Var& var) const { return get()[var]; }
    Element operator[](int index) const { return Element(this, index); }
    Element operator[](const Value& index) const;
    template <class... A>
    Value operator()(const A&... args) const { return get()(args...); }

private:
    // The cell holding the array this element belongs to, made writable (copied before
    // write, grown) on the way down.
    RValue* container_for_write() const;
    Value get_slow() const;
    Element& assign_slow(const Value& v);
    Value* m_local = nullptr;
    const Member* m_member = nullptr;
    const Element* m_outer = nullptr;
    int m_index;
};

// The targets the language names with keywords: all, noone and global.
struct Target {
    int32_t number;
    Member operator[](const Var& var) const;
};
inline constexpr Target all{-3};
inline constexpr Target noone{-4};
inline constexpr Target global{-5};
// variable_global_exists(name) for a declared name, without making the name's text: whether
// the global variable is set (to anything, undefined included).
bool GlobalExists(const Var& var);

// ---- literals ----

struct Field {
    const Var& var;
    Value value;
};
// { name: value, ... }. A method value among the fields is bound to the new struct, as a
// function declared in a struct literal is.
//
// Both are made out of line as cells and adopted here: a value returned from a call is
// written through its address, and a local whose address a call has seen lives in memory for
// the whole function (a struct's kind and object read back from the stack on every turn of a
// loop over its members).
namespace detail {
RValue struct_cell(std::initializer_list<Field> fields);
RValue array_cell(std::initializer_list<Value> items);
} // namespace detail
inline Value Struct(std::initializer_list<Field> fields)
{
    RValue cell = detail::struct_cell(fields);
    return Value::Adopt(cell);
}
inline Value Array(std::initializer_list<Value> items)
{
    RValue cell = detail::array_cell(items);
    return Value::Adopt(cell);
}
// The body of a method written in C++ (see KNL_METHOD).
using MethodBody = RValue* (*)(CInstance* self, CInstance* other, RValue* result, int32_t argc, RValue** argv);
// A method value of a native body, unbound until a struct literal or Bind binds it.
Value Method(MethodBody body);
Value Bind(const Value& method, const Value& self);

// ---- frames ----

// What a script or method body keeps for its whole run: its trace frame (so errors and the
// call stack name it), its self and other (calls made inside run with them) and its result.
class Frame {
public:
    // Every script call makes one, so making and ending them is inline.
    Frame(const char* name, CInstance* self, CInstance* other, RValue& result, int argc, RValue** argv)
        : Frame(name, self, other, &result, argc, argv)
    {
    }
    Frame(const char* name, CInstance* self, CInstance* other, RValue* result, int argc, RValue** argv);
    // Runs when the body returns and when a thrown value unwinds through it.
    ~Frame();
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // The source line the body is at, counted from 0 (error messages and the call stack
    // print it; the call stack as n + 1).
    void line(int32_t n);
    int argc() const { return m_argc > 0 ? m_argc : 0; }
    // Argument i, undefined past the ones given: the caller's value itself, read where it
    // lies (`Value a = f.arg(0);` copies it, as a script's parameter is a copy).
    const Value& arg(int i) const
    {
        // A signed test, which a negative count given by the caller fails too.
        if (i >= 0 && i < m_argc && m_argv[i] != nullptr) [[likely]]
            return Value::View(*m_argv[i]);
        return Value::View(detail::k_undefined_cell);
    }
    Value self() const;
    Value other() const;
    CInstance* self_instance() const { return m_trace.self; }
    CInstance* other_instance() const { return m_trace.other; }
    // A variable of self: f[v_hp] stands for `hp`.
    Member operator[](const Var& var) const;
    template <float CInstance::*F, void (*S)(CInstance*, float), const char* N>
    InstanceFloatMember<F, S, N> operator[](const InstanceFloatVar<F, S, N>& var) const
    {
        return InstanceFloatMember<F, S, N>(m_trace.self, var);
    }

    // Stores the result; `return f.ret(x);` ends a script or a method.
    struct Ret {
        RValue* result;
        operator RValue&() const { return *result; }
        operator RValue*() const { return result; }
    };
    // A plain value over a plain result is stored word by word: a result just made (a sum
    // written as its number, then its flags) is read back at the widths it was written, not
    // by one wide load spanning those stores, which the processor cannot forward and waits
    // out on every call.
    Ret ret(const Value& v)
    {
        if (!RValue_IsCounted(*m_result) && !RValue_IsCounted(v.raw())) {
            RValue_StoreWords(m_result, &v.raw());
        } else {
            *m_result = detail::assign(*m_result, v.raw());
        }
        return Ret{m_result};
    }
    // A value made for the return (return f.ret(a + b);) is moved into the result: its
    // reference is taken over, so nothing is counted, and nothing is left to let go after.
    Ret ret(Value&& v)
    {
        RValue cell = v.release_cell();
        if (!RValue_IsCounted(*m_result)) [[likely]] {
            RValue_StoreWords(m_result, &cell);
        } else {
            *m_result = detail::replace(*m_result, cell);
        }
        return Ret{m_result};
    }
    Ret ret() { return Ret{m_result}; }

    // The innermost compiled function's frame, or null outside every script. Its self and
    // other are the ones calls run with (frames the runtime pushes in between keep them).
    static Frame* Current();

    // A constructor's statics struct: `static` members live there, and what `new` makes
    // with the constructor has it as prototype. statics_once() is true on the first run of
    // the constructor only, when the static members are to be set:
    //     if (f.statics_once()) f.statics()[describe] = Method(card_describe);
    Value statics() const;
    bool statics_once();
    // `constructor : Parent(args)`: runs the parent constructor on self and, once, makes the
    // parent's statics the prototype of this constructor's statics.
    template <class... A>
    void inherit(const Fn& parent, const A&... args);
    void inherit_with(const Fn& parent, const Value* args, int argc);

private:
    // The frame on the script stack, which holds self and other too (a with block switches
    // them there): calls made inside find them in the innermost frame.
    TraceFrame m_trace;
    RValue* m_result;
    int m_argc;         // as given (none without argv); arg() and argc() read a negative one as 0
    RValue** m_argv;
};

// ---- thrown values ----

// What `throw` throws and `catch` catches: any value (a runtime error arrives as a struct
// with message, longMessage, script, line and stacktrace members).
using Thrown = QJKNLException;
[[noreturn]] void Throw(const Value& v);
inline Value Caught(const Thrown& e) { return Value(e.Value()); }

// ---- with, new, instanceof ----

// The state of one with block over the current frame's self and other (With uses it).
class WithBlock {
public:
    explicit WithBlock(const Value& target);
    ~WithBlock();
    WithBlock(const WithBlock&) = delete;
    WithBlock& operator=(const WithBlock&) = delete;
    // Whether the body runs at all, and the step to the next self.
    bool started() const { return m_count > 0; }
    bool next();

private:
    void* m_iterator[4];
    CInstance* m_self = nullptr;  // used when no frame runs
    CInstance* m_other = nullptr;
    CInstance** m_self_slot;
    CInstance** m_other_slot;
    int32_t m_count = 0;
};

// with (target) { body }: the body runs for each instance (or the struct) the target names,
// the last collected first, with self switched to it and other to the old self; both come
// back afterwards, also when the body throws. A body returning false stops (break).
template <class Body>
void With(const Value& target, Body body);
template <class Body>
void With(Target target, Body body) { With(Value(target.number), body); }

// new constructor(args...): a new struct made by the constructor (a script or a method).
Value NewWith(const Value& constructor, const Value* args, int argc);
template <class... A>
Value New(const Fn& constructor, const A&... args);
template <class... A>
Value New(const Value& constructor, const A&... args);
// value instanceof constructor: whether the constructor's statics are on the value's chain.
bool InstanceOf(const Value& value, const Fn& constructor);
// typeof value.
std::string TypeOf(const Value& value);

// ---- inline bodies ----

namespace detail {
// The values a call makes of its arguments that are not values already, each made in place in
// argument order and destroyed after the call; a value argument is passed as it is.
template <size_t N>
class ArgTemps {
public:
    ArgTemps() = default;
    ArgTemps(const ArgTemps&) = delete;
    ArgTemps& operator=(const ArgTemps&) = delete;
    ~ArgTemps()
    {
        for (size_t i = 0; i < m_count; ++i) slot(i)->~Value();
    }
    template <class A>
    RValue* add(const A& a)
    {
        Value* made = new (m_storage + m_count * sizeof(Value)) Value(a);
        ++m_count;
        return &made->raw();
    }
    RValue* add(const Value& a) { return const_cast<RValue*>(&a.raw()); }

private:
    Value* slot(size_t i) { return std::launder(reinterpret_cast<Value*>(m_storage + i * sizeof(Value))); }
    alignas(Value) unsigned char m_storage[N * sizeof(Value)];
    size_t m_count = 0;
};
} // namespace detail

// Plain numbers (the common case in game code) take these paths inline; every other kind
// goes to the runtime's operators, which these match exactly: arithmetic keeps the left
// operand's flags, comparisons treat numbers within the comparison epsilon as equal, and a
// difference that is not a number (infinities, NaN) is left to the runtime.
namespace detail {
inline bool both_numbers(const RValue& l, const RValue& r) { return ((l.kind | r.kind) & k_RValueKindMask) == 0; }
inline bool is_number(const RValue& v) { return (v.kind & k_RValueKindMask) == 0; }
inline Value number_like(double d, const RValue& left)
{
    Value out;
    set_number(out.raw(), d);
    out.raw().flags = left.flags;
    out.raw().kind = uint32_t(RValueKind::Number);
    return out;
}
} // namespace detail

namespace detail {
// A number truncated to 32 bits, the processor's way: out of range and NaN give INT32_MIN,
// as the runtime's truncation gives them, and every number inside +-2^31 its exact
// truncation, which is the runtime's too. One conversion.
inline int32_t truncate_to_int32(double d)
{
#if defined(__x86_64__)
    int32_t t;
    // The number from a register: offered memory, the compiler stores a loop's counter to
    // read it back here, which puts a store and its reload on the loop's critical path.
    asm("cvttsd2si %1, %0" : "=r"(t) : "x"(d));
    return t;
#else
    return d == d && d > -2147483649.0 && d < 2147483648.0 ? int32_t(d) : INT32_MIN;
#endif
}
} // namespace detail

inline int32_t Value::to_int() const
{
    // An index (a[i]) is read here on every access: a number's is its truncation, with
    // nothing more to test; the other kinds take the runtime's conversion and its errors.
    if (detail::is_number(m_v)) return detail::truncate_to_int32(detail::number_of(m_v));
    return detail::to_int(m_v);
}

inline Value& Value::operator+=(const Value& r)
{
    if (detail::both_numbers(m_v, r.m_v)) detail::set_number(m_v, detail::number_of(m_v) + detail::number_of(r.m_v));
    else m_v = detail::add_assign(m_v, r.m_v);
    return *this;
}
inline Value& Value::operator-=(const Value& r)
{
    if (detail::both_numbers(m_v, r.m_v)) detail::set_number(m_v, detail::number_of(m_v) - detail::number_of(r.m_v));
    else m_v = detail::sub_assign(m_v, r.m_v);
    return *this;
}
inline Value& Value::operator*=(const Value& r)
{
    if (detail::both_numbers(m_v, r.m_v)) detail::set_number(m_v, detail::number_of(m_v) * detail::number_of(r.m_v));
    else m_v = detail::mul_assign(m_v, r.m_v);
    return *this;
}
// ++i on a whole number from 1 up to 2^53 (a loop's counter) is an integer addition to the
// number's bits. There one is a whole number of units in the last place, so the sum is the
// old mantissa plus that many units; where that carries into the exponent, the whole number
// just below a power of two becomes the power. The sum is exact, so these are the bits the
// floating-point addition gives too. A counter lives in an integer register (see number_of):
// made there, its addition is four short steps on the path from one turn of the loop to the
// next, where the floating-point one adds two moves between register files, each slower than
// the addition itself, which the loop waits for on every turn. Every other number takes the
// floating-point addition.
namespace detail {
KNL_HOT_INLINE bool increment_whole(RValue& v)
{
    const uint64_t bits = uint64_t(v.v64);
    // The power of two the number lies above (0 for [1, 2), 52 for [2^52, 2^53)); a
    // negative number, a number below one, an infinity or NaN lies outside 0 ... 52.
    const uint64_t power = (bits >> 52) - 1023;
    if (power > 52) return false;
    const uint64_t one = (uint64_t(1) << 52) >> power;
    // A fraction has bits below the unit of one: its sum may need rounding.
    if ((bits & (one - 1)) != 0) return false;
    v.v64 = int64_t(bits + one);
    return true;
}
} // namespace detail

inline Value& Value::operator++()
{
    if (detail::is_number(m_v)) {
        if (!detail::increment_whole(m_v)) detail::set_number(m_v, detail::number_of(m_v) + 1.0);
    } else {
        m_v = detail::increment(m_v);
    }
    return *this;
}
inline Value& Value::operator--()
{
    if (detail::is_number(m_v)) detail::set_number(m_v, detail::number_of(m_v) - 1.0);
    else m_v = detail::decrement(m_v);
    return *this;
}

// The runtime's operator over two cells, answering the new cell (its reference the caller's).
// A cell, not a value, so that it comes back in registers: a value is returned through memory,
// and the temporary an operator makes would then live in memory on its fast path too.
RValue binary_slow(RValue* (*op)(RValue*, const RValue*, const RValue*), RValue l, RValue r);
inline Value binary_slow_value(RValue* (*op)(RValue*, const RValue*, const RValue*), RValue l, RValue r)
{
    RValue out = binary_slow(op, l, r);
    return Value::Adopt(out);
}

inline Value operator+(const Value& l, const Value& r)
{
    if (detail::both_numbers(l.raw(), r.raw())) return detail::number_like(detail::number_of(l.raw()) + detail::number_of(r.raw()), l.raw());
    return binary_slow_value(value_add, l.raw(), r.raw());
}
// "k" + s and s + "x": a string literal beside a string makes the joined text at once, without
// first making a string of the literal. Only arrays of characters take these (a literal 0 is
// no text); when the value is no string the pair adds as two values do, with the same error.
// The literal's length is its text's (up to its first NUL), which the compiler works out.
Value join_literal(const char* literal, size_t length, const Value& text, bool literal_first);
template <size_t N>
Value operator+(const char (&l)[N], const Value& r)
{
    return join_literal(l, __builtin_strlen(l), r, true);
}
template <size_t N>
Value operator+(const Value& l, const char (&r)[N])
{
    return join_literal(r, __builtin_strlen(r), l, false);
}
inline Value operator-(const Value& l, const Value& r)
{
    if (detail::both_numbers(l.raw(), r.raw())) return detail::number_like(detail::number_of(l.raw()) - detail::number_of(r.raw()), l.raw());
    return binary_slow_value(value_sub, l.raw(), r.raw());
}
inline Value operator*(const Value& l, const Value& r)
{
    if (detail::both_numbers(l.raw(), r.raw())) return detail::number_like(detail::number_of(l.raw()) * detail::number_of(r.raw()), l.raw());
    return binary_slow_value(value_mul, l.raw(), r.raw());
}

inline Value operator/(const Value& l, const Value& r) { return binary_slow_value(value_div, l.raw(), r.raw()); }
inline Value operator%(const Value& l, const Value& r) { return binary_slow_value(value_mod, l.raw(), r.raw()); }

inline bool operator==(const Value& l, const Value& r)
{
    if (detail::both_numbers(l.raw(), r.raw())) {
        double d = detail::number_of(l.raw()) - detail::number_of(r.raw());
        if (d == d) return d <= MathEpsilon && d >= -MathEpsilon;
    }
    return detail::equals(l.raw(), r.raw());
}
inline bool operator!=(const Value& l, const Value& r) { return !(l == r); }
// The ordered comparisons answer true at once when the difference says so (a loop's test,
// true on every turn but the last, costs one compare); a NaN difference compares false both
// ways and goes on to the runtime, as it always has.
inline bool operator<(const Value& l, const Value& r)
{
    if (detail::both_numbers(l.raw(), r.raw())) {
        // l - r < -epsilon, asked as r - l > epsilon: a difference taken the other way round is
        // the same number negated (rounding is symmetric), so the answer is the same, and the
        // test is one compare with epsilon where it lies, with nothing to negate or add.
        double d = detail::number_of(r.raw()) - detail::number_of(l.raw());
        if (d > MathEpsilon) return true;
        if (d == d) return false;
    }
    return detail::less(l.raw(), r.raw());
}
inline bool operator<=(const Value& l, const Value& r)
{
    if (detail::both_numbers(l.raw(), r.raw())) {
        double d = detail::number_of(l.raw()) - detail::number_of(r.raw());
        if (d <= MathEpsilon) return true;
        if (d == d) return false;
    }
    return detail::less_equal(l.raw(), r.raw());
}
inline bool operator>(const Value& l, const Value& r)
{
    if (detail::both_numbers(l.raw(), r.raw())) {
        double d = detail::number_of(l.raw()) - detail::number_of(r.raw());
        if (d > MathEpsilon) return true;
        if (d == d) return false;
    }
    return detail::greater(l.raw(), r.raw());
}
inline bool operator>=(const Value& l, const Value& r)
{
    if (detail::both_numbers(l.raw(), r.raw())) {
        // l - r >= -epsilon, asked as r - l <= epsilon (see operator<).
        double d = detail::number_of(r.raw()) - detail::number_of(l.raw());
        if (d <= MathEpsilon) return true;
        if (d == d) return false;
    }
    return detail::greater_equal(l.raw(), r.raw());
}

// A comparison with a number written in the code (hp <= 0, x > room_width - 32): the number
// is no value to make, so only the other side's kind is tested, and it compares exactly as the
// two values would. Only a double or an int takes these (a literal number); a bool, a 64-bit
// integer or a float keep the comparison of two values.
namespace detail {
template <class N>
inline constexpr bool is_code_number = std::is_same_v<N, double> || std::is_same_v<N, int>;
// The comparisons of a number l with a number r as the value comparisons make them: 1 true,
// 0 false, -1 when the difference is no number (infinities, NaN), which the runtime decides.
// Less and GreaterEqual take the difference the other way round, as operator< does.
KNL_HOT_INLINE int compare_numbers(double l, double r, Order order)
{
    const double d = l - r, e = r - l;
    bool yes = false;
    switch (order) {
    case Order::Less: yes = e > MathEpsilon; break;
    case Order::LessEqual: yes = d <= MathEpsilon; break;
    case Order::Greater: yes = d > MathEpsilon; break;
    case Order::GreaterEqual: yes = e <= MathEpsilon; break;
    case Order::Equal: yes = d <= MathEpsilon && d >= -MathEpsilon; break;
    }
    if (yes) return 1;
    return d == d ? 0 : -1;
}
// The runtime's answer for two cells.
inline bool compare_cells(RValue l, RValue r, Order order)
{
    switch (order) {
    case Order::Less: return less(l, r);
    case Order::LessEqual: return less_equal(l, r);
    case Order::Greater: return greater(l, r);
    case Order::GreaterEqual: return greater_equal(l, r);
    case Order::Equal: return equals(l, r);
    }
    return false;
}
inline RValue number_cell(double d)
{
    RValue v;
    value_from_real(&v, d);
    v.flags = 0;
    return v;
}
KNL_HOT_INLINE bool compare_with_number(const Value& l, double r, Order order)
{
    if (is_number(l.raw())) {
        if (const int answer = compare_numbers(number_of(l.raw()), r, order); answer >= 0) return answer != 0;
    }
    return compare_cells(l.raw(), number_cell(r), order);
}
} // namespace detail

template <class N, std::enable_if_t<detail::is_code_number<N>, int> = 0>
KNL_HOT_INLINE bool operator<(const Value& l, N r)
{
    return detail::compare_with_number(l, double(r), detail::Order::Less);
}
template <class N, std::enable_if_t<detail::is_code_number<N>, int> = 0>
KNL_HOT_INLINE bool operator<=(const Value& l, N r)
{
    return detail::compare_with_number(l, double(r), detail::Order::LessEqual);
}
template <class N, std::enable_if_t<detail::is_code_number<N>, int> = 0>
KNL_HOT_INLINE bool operator>(const Value& l, N r)
{
    return detail::compare_with_number(l, double(r), detail::Order::Greater);
}
template <class N, std::enable_if_t<detail::is_code_number<N>, int> = 0>
KNL_HOT_INLINE bool operator>=(const Value& l, N r)
{
    return detail::compare_with_number(l, double(r), detail::Order::GreaterEqual);
}
template <class N, std::enable_if_t<detail::is_code_number<N>, int> = 0>
KNL_HOT_INLINE bool operator==(const Value& l, N r)
{
    return detail::compare_with_number(l, double(r), detail::Order::Equal);
}
template <class N, std::enable_if_t<detail::is_code_number<N>, int> = 0>
KNL_HOT_INLINE bool operator!=(const Value& l, N r)
{
    return !detail::compare_with_number(l, double(r), detail::Order::Equal);
}

inline Value::Value(const Element& e) : Value(e.get()) {}
template <float CInstance::*Field, void (*Store)(CInstance*, float), const char* Name>
KNL_HOT_INLINE bool InstanceFloatMember<Field, Store, Name>::compare(double r, detail::Order order) const
{
    if (CInstance* inst = instance()) {
        const double v = double(inst->*Field);
        if (const int answer = detail::compare_numbers(v, r, order); answer >= 0) return answer != 0;
        return detail::compare_cells(detail::number_cell(v), detail::number_cell(r), order);
    }
    return detail::compare_with_number(get_slow(), r, order);
}
#define KNL_INSTANCE_FLOAT_COMPARE_(op, order)                                                                    \
    template <float CInstance::*F, void (*S)(CInstance*, float), const char* Nm, class N,                       \
              std::enable_if_t<detail::is_code_number<N>, int> = 0>                                              \
    KNL_HOT_INLINE bool operator op(const InstanceFloatMember<F, S, Nm>& l, N r)                                  \
    {                                                                                                             \
        return l.compare(double(r), detail::Order::order);                                                       \
    }
KNL_INSTANCE_FLOAT_COMPARE_(<, Less)
KNL_INSTANCE_FLOAT_COMPARE_(<=, LessEqual)
KNL_INSTANCE_FLOAT_COMPARE_(>, Greater)
KNL_INSTANCE_FLOAT_COMPARE_(>=, GreaterEqual)
KNL_INSTANCE_FLOAT_COMPARE_(==, Equal)
#undef KNL_INSTANCE_FLOAT_COMPARE_
template <float CInstance::*F, void (*S)(CInstance*, float), const char* Nm, class N,
          std::enable_if_t<detail::is_code_number<N>, int> = 0>
KNL_HOT_INLINE bool operator!=(const InstanceFloatMember<F, S, Nm>& l, N r)
{
    return !l.compare(double(r), detail::Order::Equal);
}


inline Frame::Frame(const char* name, CInstance* self, CInstance* other, RValue* result, int argc, RValue** argv)
    : m_result(result), m_argc(argv != nullptr ? argc : 0), m_argv(argv)
{
    push_trace_frame(&m_trace, name, -1, self, other);
}

inline Frame::~Frame() { pop_trace_frame(&m_trace); }

inline Frame* Frame::Current()
{
    TraceFrame* at = g_TraceHead;
    while (at != nullptr && !at->compiled) at = at->previous;
    // A compiled frame is always a Frame's first member.
    static_assert(std::is_standard_layout_v<Frame> && offsetof(Frame, m_trace) == 0);
    return reinterpret_cast<Frame*>(at);
}

// A compiled script is called straight, with the current frame's self and other; its result
// is built in place. The call is the script's profiler section, as a call through the
// function table would be. Outside a profiled frame the call carries nothing but the test of
// ProfilerActive (profiled calls go through call_by_id, which opens the section).
inline Value Fn::call_argv(RValue** argv, int argc) const
{
    Value result;
    if (m_script != nullptr && !ProfilerActive) {
        const TraceFrame* frame = g_TraceHead;
        m_script(frame ? frame->self : nullptr, frame ? frame->other : nullptr, result.raw(), argc, argv);
    } else if (uint32_t(m_id) < uint32_t(k_ScriptIdBase)) {
        // A built-in's id is its index (it opens its own profiler section).
        if (BuiltinFastPath fast = fast_path(); fast != nullptr && fast(result.raw(), argc, argv)) return result;
        const TraceFrame* frame = g_TraceHead;
        Builtin_Call(frame ? frame->self : nullptr, frame ? frame->other : nullptr, result.raw(), argc, m_id, argv);
    } else {
        call_by_id(result.raw(), argv, argc);
    }
    return result;
}

// The rollback guard's switch against writes into managed instances (read on every write).
inline bool managed_guard_on() { return Variable_ManagedGuard().mode; }

KNL_HOT_INLINE bool Member::find_own(RValue*& cell) const
{
    const CHashMap* map = m_object->m_members;
    if (map == nullptr) return false;
    if (m_hint != nullptr) {
        // Unsigned, so that the index needs no widening.
        const CHashMap::Entry& e = map->m_entries[uint32_t(*m_hint) & uint32_t(map->m_mask)];
        if (e.hash == m_hash) {
            cell = e.value;
            return true;
        }
        cell = detail::find_member_and_hint(map, m_id, m_hint);
    } else {
        cell = map->Find(m_id);
    }
    return cell != nullptr;
}

KNL_HOT_INLINE RValue* Member::plain_cell(bool for_write) const
{
    if (m_via != Via::Object || m_object == nullptr || m_id < k_FirstVariableId) return nullptr;
    // The guard first: it is off but in rollback sessions, and then what the object is need
    // not be read.
    if (for_write && managed_guard_on() && m_object->Kind() == ObjectKind::Instance) return nullptr;
    RValue* cell = own_cell();
    // Structs and methods may be accessors, and array reads stamp their array: both take the
    // general path, as does a variable the object does not hold yet.
    if (cell == nullptr || cell->Is(RValueKind::Object) || cell->Is(RValueKind::Accessor) ||
        cell->Is(RValueKind::Array))
        return nullptr;
    return cell;
}

KNL_HOT_INLINE bool Member::number_cell_for_write(RValue*& cell) const
{
    if (m_via != Via::Object || m_object == nullptr || m_id < k_FirstVariableId) return false;
    if (managed_guard_on() && m_object->Kind() == ObjectKind::Instance) return false;
    return find_own(cell) && detail::is_number_cell(*cell);
}

KNL_HOT_INLINE Member& Member::compound_member(Compound op, const Member& r)
{
    if (RValue* right; r.number_cell_for_read(right)) {
        if (RValue* cell; number_cell_for_write(cell)) {
            // Read before the write: the two may be the one cell (hp += f[hp]).
            const double v = right->real;
            cell->real = applied(op, cell->real, v);
            return *this;
        }
    }
    compound_member_slow(detached(), op, r.detached());
    return *this;
}

KNL_HOT_INLINE bool Member::number_cell_for_read(RValue*& cell) const
{
    return m_via == Via::Object && m_object != nullptr && m_id >= k_FirstVariableId && find_own(cell) &&
           detail::is_number_cell(*cell);
}

// A number the object holds itself (most reads of game code) is copied inline; the rest goes
// out of line.
KNL_HOT_INLINE Value Member::get() const
{
    if (m_via == Via::Object && m_object != nullptr) {
        if (m_id >= k_FirstVariableId) {
            if (RValue* cell; find_own(cell) && detail::is_number_cell(*cell)) {
                Value out;
                out.raw() = *cell;
                return out;
            }
        } else if (const detail::InstanceAccessors* a = instance_builtin(); a != nullptr) {
            if (a->field != nullptr) return Value(double(static_cast<CInstance*>(m_object)->*a->field));
            if (a->get != nullptr) {
                RValue cell = detail::read_instance_builtin_cell(static_cast<CInstance*>(m_object), a->get);
                return Value::Adopt(cell);
            }
        }
    }
    RValue cell = detached().get_general_cell();
    return Value::Adopt(cell);
}

KNL_HOT_INLINE bool Member::builtin_field_compound(Compound op, const Value& r) const
{
    const detail::InstanceAccessors* a = instance_builtin();
    if (a == nullptr || a->field == nullptr || a->set == nullptr || !detail::is_number(r.raw()) || managed_guard_on())
        return false;
    auto* inst = static_cast<CInstance*>(m_object);
    const double current = double(inst->*a->field), right = r.raw().real;
    RValue sum;
    value_from_real(&sum, applied(op, current, right));
    sum.flags = 0;
    a->set(inst, k_NoElement, &sum);
    return true;
}

KNL_HOT_INLINE Value::Value(const Member& m) : Value(m.get()) {}

// A plain value over a plain value of the object's own: nothing to count or to tell the
// collector, so it is stored as the general path would store it.
KNL_HOT_INLINE Member& Member::operator=(const Value& v)
{
    if (!RValue_IsCounted(v.raw())) {
        if (RValue* cell = plain_cell(true); cell != nullptr && !RValue_IsCounted(*cell)) {
            *cell = v.raw();
            return *this;
        }
    }
    // An instance's own built-in variable through its setter (writes into managed objects are
    // checked on the general path).
    RValue cell = v.raw();
    if (const detail::InstanceAccessors* a = instance_builtin(); a != nullptr && a->set != nullptr && !managed_guard_on()) {
        a->set(static_cast<CInstance*>(m_object), k_NoElement, &cell);
        return *this;
    }
    detached().set_at(k_NoElement, Value::View(cell));
    return *this;
}

KNL_HOT_INLINE Member Frame::operator[](const Var& var) const { return Member(m_trace.self, var); }

// The built-in's field as its getter gives it, and its store as its setter makes it from a
// number (managed instances under the rollback guard take the general path, which checks).
template <float CInstance::*Field, void (*Store)(CInstance*, float), const char* Name>
KNL_HOT_INLINE Value InstanceFloatMember<Field, Store, Name>::get() const
{
    if (CInstance* inst = instance()) return Value(double(inst->*Field));
    return get_slow();
}

template <float CInstance::*Field, void (*Store)(CInstance*, float), const char* Name>
KNL_HOT_INLINE InstanceFloatMember<Field, Store, Name>& InstanceFloatMember<Field, Store, Name>::operator=(const Value& v)
{
    if (CInstance* inst = instance(); inst != nullptr && detail::is_number(v.raw()) && !managed_guard_on()) {
        Store(inst, float(v.raw().real));
        return *this;
    }
    set_slow(v.raw());
    return *this;
}

// As a Member's compound assignment on the built-in: the field read where it lies, the sum
// made in double precision and stored as the setter narrows it.
template <float CInstance::*Field, void (*Store)(CInstance*, float), const char* Name>
KNL_HOT_INLINE InstanceFloatMember<Field, Store, Name>&
InstanceFloatMember<Field, Store, Name>::compound(const Value& r, Member::Compound op)
{
    if (CInstance* inst = instance(); inst != nullptr && detail::is_number(r.raw()) && !managed_guard_on()) {
        const double current = double(inst->*Field), right = r.raw().real;
        Store(inst, float(Member::applied(op, current, right)));
        return *this;
    }
    compound_slow(r.raw(), op);
    return *this;
}

// The same with a member on the right, read first, as the value would be: a number of its
// object's own, read where it lies, is the operand.
template <float CInstance::*Field, void (*Store)(CInstance*, float), const char* Name>
KNL_HOT_INLINE InstanceFloatMember<Field, Store, Name>&
InstanceFloatMember<Field, Store, Name>::compound(const Member& r, Member::Compound op)
{
    if (RValue* cell; r.number_cell_for_read(cell)) {
        if (CInstance* inst = instance(); inst != nullptr && !managed_guard_on()) {
            const double current = double(inst->*Field), right = cell->real;
            Store(inst, float(Member::applied(op, current, right)));
            return *this;
        }
    }
    compound_member_slow(r.detached(), op);
    return *this;
}

template <float CInstance::*Field, void (*Store)(CInstance*, float), const char* Name>
void InstanceFloatMember<Field, Store, Name>::compound_slow(RValue cell, Member::Compound op) const
{
    Member m = member();
    const Value& r = Value::View(cell);
    switch (op) {
    case Member::Compound::Add: m += r; break;
    case Member::Compound::Sub: m -= r; break;
    case Member::Compound::Mul: m *= r; break;
    }
}

inline Member Value::operator[](const Var& var) const
{
    if (is_struct()) return Member(m_v.obj, var);
    return Member(Member::Via::Number, *this, var.id());
}
inline Element Value::operator[](int index) { return Element(this, index); }
inline Element Value::operator[](const Value& index) { return Element(this, index.to_int()); }

// The slow paths work on a copy of the proxy, and a store on a copy of the value's cell (the
// value itself when it is the very array written to), so that neither the proxy nor a local
// value stored is addressed on the fast path.
KNL_HOT_INLINE Value Element::get() const
{
    if (RValue* cell; in_place(cell)) return Value(*cell);
    return Element(*this).get_slow();
}

KNL_HOT_INLINE Value& Value::operator+=(const Element& e)
{
    if (RValue* cell; e.in_place(cell) && detail::both_numbers(m_v, *cell)) {
        detail::set_number(m_v, detail::number_of(m_v) + cell->real);
        return *this;
    }
    return *this += Value(e);
}

KNL_HOT_INLINE Element& Element::operator=(const Value& v)
{
    if (m_local != nullptr) {
        if (RefArray_StorePlain(&m_local->raw(), m_index, &v.raw())) return *this;
        // Handed over as a copy of its cell, so that the value's own address reaches no call
        // (a loop's counter stored into an array stays in a register).
        if (const RValue text = v.raw(); text.Is(RValueKind::String) && RefArray_StoreText(&m_local->raw(), m_index, &text))
            return *this;
    }
    if (&v == m_local) {
        Element(*this).assign_slow(v);
    } else {
        const RValue cell = v.raw();
        Element(*this).assign_slow(Value::View(cell));
    }
    return *this;
}

// A text moved into an element of a local array where the inline store may write (see
// RefArray_ElementForInlineStore: an array this write need not copy, an element holding no
// counted value, or the room just past the end): a text is nothing to the collector, so the
// element takes the cell as it is. Every other store is the copying one.
KNL_HOT_INLINE Element& Element::operator=(Value&& v)
{
    if (m_local != nullptr && v.raw().Is(RValueKind::String)) {
        if (RValue* element; RefArray_ElementForInlineStore(&m_local->raw(), m_index, element)) {
            const RValue cell = v.release_cell();
            RValue_StoreWords(element, &cell);
            return *this;
        }
    }
    return *this = static_cast<const Value&>(v);
}

// ---- template bodies ----

namespace detail {
// The cell of argument I of a call, undefined past the ones given.
template <size_t I, class... A>
KNL_HOT_INLINE RValue nth_cell(const A&... args)
{
    if constexpr (I < sizeof...(A)) {
        const Value* values[] = {&args...};
        return values[I]->raw();
    } else {
        return k_undefined_cell;
    }
}
inline RValue* borrowed_cell(const Value& v) { return const_cast<RValue*>(&v.raw()); }
inline RValue* borrowed_cell(const Element& e) { return e.cell_in_place(); }
} // namespace detail

template <class... A>
KNL_HOT_INLINE Value Fn::operator()(const A&... args) const
{
    // Values are passed as they are, as compiled calls pass their variables; anything else
    // becomes a value first.
    if constexpr ((std::is_same_v<A, Value> && ...)) {
        if constexpr (sizeof...(A) <= 2) {
            RValue a0 = detail::nth_cell<0>(args...), a1 = detail::nth_cell<1>(args...);
            RValue* argv[2] = {&a0, &a1};
            return call_argv(argv, int(sizeof...(A)));
        } else {
            RValue* argv[sizeof...(A) + 1] = {const_cast<RValue*>(&args.raw())..., nullptr};
            return call_argv(argv, int(sizeof...(A)));
        }
    } else {
        // Elements of local arrays are handed to a built-in's in-place case as the cells they
        // lie in, without a counted copy each (a text key read out of an array); the in-place
        // cases read their arguments and call nothing that could change those arrays. When one
        // declines, the call is made the general way, over copies. The in-place attempt is
        // made where the call is written (a loop's variable_struct_get costs no call of its
        // own around the built-in's case); the general way is a call.
        if constexpr (((std::is_same_v<A, Value> || std::is_same_v<A, Element>) && ...)) {
            if (BuiltinFastPath fast = fast_path()) {
                RValue* cells[sizeof...(A) + 1] = {detail::borrowed_cell(args)..., nullptr};
                bool all = true;
                for (size_t i = 0; i < sizeof...(A); ++i) all &= cells[i] != nullptr;
                Value result;
                if (all && fast(result.raw(), int(sizeof...(A)), cells)) return result;
            }
        }
        return call_over_copies(args...);
    }
}

template <class... A>
[[gnu::noinline]] Value Fn::call_over_copies(const A&... args) const
{
    detail::ArgTemps<sizeof...(A)> temporaries;
    RValue* argv[sizeof...(A) + 1] = {temporaries.add(args)..., nullptr};
    return call_argv(argv, int(sizeof...(A)));
}

template <class... A>
Value Value::operator()(const A&... args) const
{
    std::array<Value, sizeof...(A)> values{Value(args)...};
    return call(values.data(), int(sizeof...(A)));
}

template <class... A>
Value Member::operator()(const A&... args) const
{
    std::array<Value, sizeof...(A)> values{Value(args)...};
    Value self = m_via == Via::Object ? Value::Object(m_object) : Value();
    return get().call_on(self, values.data(), int(sizeof...(A)));
}

template <class... A>
void Frame::inherit(const Fn& parent, const A&... args)
{
    std::array<Value, sizeof...(A)> values{Value(args)...};
    inherit_with(parent, values.data(), int(sizeof...(A)));
}

template <class Body>
void With(const Value& target, Body body)
{
    WithBlock block(target);
    if (!block.started()) return;
    do {
        if constexpr (std::is_same_v<decltype(body()), bool>) {
            if (!body()) break;
        } else {
            body();
        }
    } while (block.next());
}

template <class... A>
Value New(const Fn& constructor, const A&... args)
{
    std::array<Value, sizeof...(A) + 1> values{Value(constructor.id()), Value(args)...};
    return NewWith(values[0], values.data() + 1, int(sizeof...(A)));
}

template <class... A>
Value New(const Value& constructor, const A&... args)
{
    std::array<Value, sizeof...(A) + 1> values{constructor, Value(args)...};
    return NewWith(values[0], values.data() + 1, int(sizeof...(A)));
}

} // namespace knl
