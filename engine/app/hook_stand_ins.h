// Reporting stand-ins for empty hooks: a function pointer hook gets a function of its own type
// that reports the hook's name once (Hook_ReportEmpty) and answers a value-initialised result;
// a std::function hook gets a lambda that does the same. A hook whose result cannot be made
// that way (a reference) is left empty. Included by the hook registry and its tests only.
#pragma once

#include <string>
#include <type_traits>

#include "engine/app/field_walk.h"
#include "engine/core/hook_guard.h"

namespace hook_stand_ins {

template <class R>
constexpr bool k_makeable = std::is_void_v<R> || (!std::is_reference_v<R> && std::is_default_constructible_v<R>);

template <class R>
R nothing()
{
    if constexpr (!std::is_void_v<R>) return R{};
}

// One stand-in function per hook (Tag and I tell the hooks apart); its name is set when it
// is installed.
template <class Tag, std::size_t I, class F>
struct Stand {
    static constexpr bool k_possible = false;
};
template <class Tag, std::size_t I, class R, class... A>
struct Stand<Tag, I, R (*)(A...)> {
    static constexpr bool k_possible = k_makeable<R>;
    static inline std::string name;
    static R call(A...)
    {
        Hook_ReportEmpty(name.c_str());
        return nothing<R>();
    }
};
template <class Tag, std::size_t I, class R, class... A>
struct Stand<Tag, I, R (*)(A...) noexcept> {
    static constexpr bool k_possible = k_makeable<R>;
    static inline std::string name;
    static R call(A...) noexcept
    {
        Hook_ReportEmpty(name.c_str());
        return nothing<R>();
    }
};
template <class Tag, std::size_t I, class R, class... A>
struct Stand<Tag, I, std::function<R(A...)>> {
    static constexpr bool k_possible = k_makeable<R>;
};

// Fills hook with its stand-in when it is empty and one can be made; true when it did.
template <class Tag, std::size_t I, class F>
bool fill(F& hook, const std::string& name)
{
    if (field_walk::hook_set(hook)) return false;
    using S = Stand<Tag, I, F>;
    if constexpr (!S::k_possible) {
        return false;
    } else if constexpr (field_walk::IsStdFunction<F>::value) {
        hook = [name](auto&&...) {
            Hook_ReportEmpty(name.c_str());
            return nothing<typename F::result_type>();
        };
        return true;
    } else {
        S::name = name;
        hook = &S::call;
        return true;
    }
}

template <class T, std::size_t I, class Fields, class Filled>
void fill_field(Fields& fields, const char* table, Filled& filled)
{
    using F = std::remove_cvref_t<std::tuple_element_t<I, Fields>>;
    if constexpr (field_walk::is_hook<F>) {
        const std::string name = std::string(table) + "." + std::string(field_walk::field_name<T, I>());
        if (fill<T, I>(std::get<I>(fields), name)) filled(name);
    }
}

template <class T, class Fields, class Filled, std::size_t... I>
void fill_fields(Fields& fields, const char* table, Filled& filled, std::index_sequence<I...>)
{
    (fill_field<T, I>(fields, table, filled), ...);
}

// Fills every empty hook of the table; filled(name) is called with "table.field" for each.
template <class T, class Filled>
void fill_table(T& table, const char* name, Filled&& filled)
{
    constexpr std::size_t n = field_walk::field_count<T>();
    auto fields = field_walk::tie_fields<n>(table);
    fill_fields<T>(fields, name, filled, std::make_index_sequence<n>{});
}

}  // namespace hook_stand_ins
