// The guard on empty hooks: areas reach each other through hooks that engine/app fills, and a
// hook nobody filled used to be passed over without a word, hiding the missing wiring. The
// stand-ins the app puts into empty hooks report here when they are reached.
#pragma once

// Prints "Hook <name> was reached but nobody installed it" on the debug console, once per
// name for the life of the process.
void Hook_ReportEmpty(const char* name);
// Whether an empty hook of that name has been reached.
bool Hook_WasReported(const char* name);
