// Point and rectangle containment tests of pure geometry: points in circles, rectangles and
// triangles, and rectangles against circles, rectangles and triangles (0 apart, 1 inside, 2
// overlapping).
#pragma once

bool Point_InCircle(float px, float py, float cx, float cy, float radius);
// The rectangle is taken as given: x1 > x2 or y1 > y2 contains nothing.
bool Point_InRectangle(float px, float py, float x1, float y1, float x2, float y2);
// Points on the edges through p1 are inside; points on the edge p2-p3 are not.
bool Point_InTriangle(double px, double py, double x1, double y1, double x2, double y2, double x3, double y3);
int Rectangle_InCircle(float sx1, float sy1, float sx2, float sy2, float cx, float cy, float radius);
int Rectangle_InRectangle(float sx1, float sy1, float sx2, float sy2, float dx1, float dy1, float dx2, float dy2);
int Rectangle_InTriangle(double sx1, double sy1, double sx2, double sy2, double x1, double y1, double x2, double y2,
                         double x3, double y3);

// Supplies the six containment built-ins (last rows of the game-function group).
void Containment_SupplyBuiltins();
