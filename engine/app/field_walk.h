// Walks the fields of a plain table struct (an aggregate of function pointers, std::function
// members and the odd setting) without naming them: the field count comes from brace
// initialisation, the fields from a structured binding, and each field's name from the
// compiler's text for a template instantiated on the field's address. The hook census walks
// every hook table this way, so a hook added to a table is seen without a second list.
#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <type_traits>
#include <utility>

#include "engine/app/field_walk_bindings.h"

namespace field_walk {

// Converts to any field type; only used in unevaluated brace initialisation.
struct AnyField {
    template <class T>
    operator T() const;
};

template <class T, std::size_t... I>
constexpr bool brace_initialisable(std::index_sequence<I...>)
{
    return requires { T{((void)I, AnyField{})...}; };
}

// The number of fields of the aggregate T.
template <class T, std::size_t N = 0>
constexpr std::size_t field_count()
{
    if constexpr (N > k_max_fields || !brace_initialisable<T>(std::make_index_sequence<N + 1>{}))
        return N;
    else
        return field_count<T, N + 1>();
}

// A static object whose fields' addresses name the fields (its values are never read).
template <class T>
inline T g_model{};

// The field's address travels inside a small struct: clang before version 18 refuses the address
// of a subobject as a template argument on its own, but takes a class value that holds one.
template <class P>
struct AddressOf {
    P address;
};
template <class P>
AddressOf(P) -> AddressOf<P>;

template <auto Address>
constexpr std::string_view signature()
{
    return __PRETTY_FUNCTION__;
}

// The field's own name in the signature's "Address = AddressOf<…>{(& g_model<T>.T::field)}"
// part (gcc) or "Address = {&g_model.field}" part (clang).
constexpr std::string_view last_name(std::string_view s)
{
    std::size_t at = s.find("Address = ");
    if (at != std::string_view::npos) s = s.substr(at + 10);
    s = s.substr(0, s.find_first_of(";]"));
    while (!s.empty() && (s.back() == ')' || s.back() == '}' || s.back() == ' ')) s.remove_suffix(1);
    std::size_t cut = s.find_last_of(":.");
    return cut == std::string_view::npos ? s : s.substr(cut + 1);
}

template <class T, std::size_t I>
constexpr std::string_view field_name()
{
    constexpr std::size_t n = field_count<T>();
    constexpr std::string_view s = signature<AddressOf{&std::get<I>(tie_fields<n>(g_model<T>))}>();
    return last_name(s);
}

template <class F>
struct IsStdFunction : std::false_type {};
template <class R, class... A>
struct IsStdFunction<std::function<R(A...)>> : std::true_type {};

// A hook is a function pointer or a std::function; set when it is not empty.
template <class F>
constexpr bool is_hook = (std::is_pointer_v<F> && std::is_function_v<std::remove_pointer_t<F>>) ||
                         IsStdFunction<F>::value;

template <class F>
bool hook_set(const F& f)
{
    if constexpr (IsStdFunction<F>::value) return static_cast<bool>(f);
    else return f != nullptr;
}

template <class U, std::size_t I, class Fields, class Visit>
void visit_field(Fields& fields, Visit& visit)
{
    using F = std::remove_cvref_t<std::tuple_element_t<I, Fields>>;
    if constexpr (is_hook<F>) visit(field_name<U, I>(), hook_set(std::get<I>(fields)));
}

template <class U, class Fields, class Visit, std::size_t... I>
void visit_fields(Fields& fields, Visit& visit, std::index_sequence<I...>)
{
    (visit_field<U, I>(fields, visit), ...);
}

// Calls visit(name, set) for every hook field of table, in declaration order; other fields
// (flags, sizes) are passed over.
template <class T, class Visit>
void for_each_hook(T& table, Visit&& visit)
{
    using U = std::remove_const_t<T>;
    static_assert(std::is_aggregate_v<U>, "a hook table is a plain aggregate");
    constexpr std::size_t n = field_count<U>();
    static_assert(n >= 1 && n <= k_max_fields, "table outside the binding table's range");
    auto fields = tie_fields<n>(table);
    visit_fields<U>(fields, visit, std::make_index_sequence<n>{});
}

}  // namespace field_walk
