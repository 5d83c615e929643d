#pragma once
// What the wizard tells screen readers beyond what its controls answer themselves: that a
// control's text or a list row changed, and whether the system's own object of a control
// reports its value.
#include <windows.h>

namespace platform {

// The control's accessible name (its text) changed.
void RaiseNameChange(HWND control);
// Row `index` of a list view changed its values.
void RaiseRowValueChange(HWND list, int index);
// True when the system's accessible object of the control answers with a value (the
// progress bar's percentage); Wine, for one, has no object for most common controls.
bool SystemReportsValue(HWND control);

}  // namespace platform
