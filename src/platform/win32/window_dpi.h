#pragma once
// The resolution a window is shown at. Windows 10 1607 and later give each window its
// monitor's; older systems have one system resolution, read once. The newer calls are
// looked up at run time so that the program still starts on Windows 7 and 8.
#include <windows.h>

namespace win32 {

// Sent to each child once its top-level window moved to another resolution (Windows 10
// 1703 and later); the headers for Windows 7 do not name it.
inline constexpr UINT kDpiChangedAfterParent = 0x02E3;

// Pixels per inch of the primary screen when the program started.
int SystemDpi();
// Pixels per inch of the monitor the window is on; the system's where that is unknown.
int WindowDpi(HWND window);
// Makes the calling thread's new windows per-monitor aware (v2) where the system has it,
// so that dialogs get the system's own scaling when moved between monitors.
void UsePerMonitorDpi();
// `length` reference pixels (1/96 inch) at `dpi`, rounded.
int ScaleToDpi(int length, int dpi);

}  // namespace win32
