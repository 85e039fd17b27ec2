// The script-visible properties of curves, channels and points: each constructor gives its
// object the class's shared prototype of accessor properties.
#pragma once

class CAnimCurve;
class CAnimCurveChannel;
class CCurvePoint;

// "AnimationCurve": name, channels.
void AnimCurve_InitCurveProperties(CAnimCurve* curve);
// "AnimationCurveChannel": name, type, iterations, points.
void AnimCurve_InitChannelProperties(CAnimCurveChannel* channel);
// "CurvePoint": posx, value.
void AnimCurve_InitPointProperties(CCurvePoint* point);
