// What the intrinsic built-ins share with the object layer behind them.
#pragma once

struct RValue;

// Makes handler the game's unhandled-exception handler (kept in the global container) and
// copies the previous one into previous.
void Intrinsics_SetUnhandledHandler(const RValue* handler, RValue* previous);
