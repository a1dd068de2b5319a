// The switch for what the browser adds to the old keys and mouse actions (Esc,
// the wheel, F1, Ctrl+L, ...): on, unless VLXBROWSE_CLASSIC=1 is set.
#pragma once

// Read from the environment once, at the first call.
bool AdditionsOn();
// Sets the switch, as the environment would (tests).
void SetAdditionsOn(bool on);
