// The text element's methods that live beside its script file (__folio_class_element.cpp): the
// typewriter, the blink and distance-field settings and the box query
// (folio_element_typewriter.cpp).
#pragma once

#include "engine/script/knl/knl.h"

namespace folio_element {

// The method body of that name among them, or null.
knl::MethodBody Method(const char* name);

// One frame of the typewriter, with other as the instance or struct the element's draw was
// called from (registered event handlers run with it).
void UpdateTypewriter(CInstance* self, CInstance* other);

// The once-a-frame part of an element's draw, in its order. ClockDue: whether the element was
// last drawn more than frame_ms before now. MoveClock: its animation clock moved on by the
// frame (the typewriter, when on, moves after it). StampAndBlink: the element stamped with now
// and its blink state worked out from the clock.
bool ClockDue(const knl::Value& element, const knl::Value& now, double frame_ms);
void MoveClock(const knl::Value& element);
void StampAndBlink(const knl::Value& element, const knl::Value& now);

// The frame's length in microseconds.
knl::Value DeltaTime();

// An optional argument: used when passed and not undefined.
knl::Value OrDefault(const knl::Frame& f, int i, const knl::Value& fallback);

} // namespace folio_element
