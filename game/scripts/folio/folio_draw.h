// The draw path of a text element taken struct to struct: an element draws its model, the model
// its page and the page its vertex buffers, every one a struct the library made itself, so the
// bodies are run straight rather than found by name on each struct for every draw.
#pragma once

#include "engine/script/knl/knl.h"

namespace folio_draw {

// Runs a method body with the struct as self and the running frame's self as other, as a call
// of the struct's method would, and drops the result.
void RunOn(knl::MethodBody body, const knl::Value& self, RValue** argv, int argc);

// Whether the struct takes the method from its class, made by the class's constructor (whose
// statics are its prototype), rather than holding one of its own or being of another class.
bool ClassMethod(const knl::Value& object, const QJObjectBase* statics, const knl::Var& method);

// element.draw(x, y) from outside the library (the method runs with the caller's self as
// other, as a method call would run it).
void Element(const knl::Value& element, const knl::Value& x, const knl::Value& y);

// model.draw(x, y, element), page.__submit(element) and vertex_buffer.__submit(): the class's
// body run straight when the struct takes the method from its class, else the struct's method.
void Model(const knl::Value& model, const knl::Value& x, const knl::Value& y, const knl::Value& element);
// Whether Model runs the model class's own body for this model.
bool ModelClassDraws(const knl::Value& model);
void Page(const knl::Value& page, const knl::Value& element);
void VertexBuffer(const knl::Value& buffer);

// The cell of a member the struct holds itself, read in place and not kept: null when the
// struct holds no such member (or is not a struct).
const RValue* Own(const knl::Value& object, const knl::Var& var);
const RValue* Own(const knl::Frame& f, const knl::Var& var);

// A member's value as object[var] and f[var] read it: taken where it lies when the struct holds
// the member itself, else through the general read (and its error).
knl::Value Read(const knl::Value& object, const knl::Var& var);
knl::Value Read(const knl::Frame& f, const knl::Var& var);
// Whether a member read as Read reads it is true, without a copy of a held value.
bool Truthy(const knl::Value& object, const knl::Var& var);
bool Truthy(const knl::Frame& f, const knl::Var& var);

} // namespace folio_draw
