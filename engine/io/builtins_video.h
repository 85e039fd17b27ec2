// The video built-ins of the platform group.
#pragma once

// Supplies the fourteen video rows.
void Video_SupplyBuiltins();
// Frees what video_draw keeps (its surface and buffer) and starts it afresh.
void VideoDraw_Forget();
