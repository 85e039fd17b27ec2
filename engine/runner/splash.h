// The start-up splash: "splash.png" of the program area drawn over the whole window, keeping
// its aspect ratio (bars at the sides or top and bottom), for the first frames of start-up.
#pragma once

#include <cstdint>

// Where the image goes, as fractions of the window: left, top, right, bottom.
struct SplashInsets {
    double left = 0, top = 0, right = 1, bottom = 1;
};
// The insets for an image of tw x th in a window of w x h (the whole window when either
// height is 0).
SplashInsets Splash_Insets(double w, double h, double tw, double th);

// Whether the program area holds "splash.png".
bool Splash_IsAvailable();
// Draws splash frame n (n < 0 frees the image and its texture): false when there is no image
// to draw. An image that does not decode draws a white rectangle over the whole window.
// Every frame after the first waits half a second first.
bool Splash_Show(int32_t n);
// The frames drawn so far in this process.
int32_t Splash_FramesDrawn();
