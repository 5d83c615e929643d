/*
 * Resolves display resolutions, calling user32 exports looked up by name so the program still runs
 * where they are absent.
 */
#include "platform/win32/window_dpi.h"

#include <cstdint>

namespace win32 {

namespace {

// Null when user32 is not loaded or lacks the export; the cast through void* converts the FARPROC
// to the wanted pointer type.
template <typename Function>
Function UserCall(const char* name) {
    HMODULE user = GetModuleHandleW(L"user32.dll");
    if (user == nullptr)
        return nullptr;
    return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(user, name)));
}

}  // namespace

int SystemDpi() {
    // Measured on the first call and kept for the rest of the process.
    static const int dpi = [] {
        HDC screen = GetDC(nullptr);
        const int value = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSY) : 96;
        if (screen != nullptr)
            ReleaseDC(nullptr, screen);
        // Any failure or non-positive reading falls back to 96, the reference resolution.
        return value > 0 ? value : 96;
    }();
    return dpi;
}

int WindowDpi(HWND window) {
    using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
    // Looked up once; when it is null, every call falls back to SystemDpi.
    static const auto getDpiForWindow = UserCall<GetDpiForWindowCall>("GetDpiForWindow");
    if (getDpiForWindow != nullptr && window != nullptr) {
        const UINT dpi = getDpiForWindow(window);
        if (dpi > 0)
            return static_cast<int>(dpi);
    }
    return SystemDpi();
}

void UsePerMonitorDpi() {
    using SetContextCall = HANDLE(WINAPI*)(HANDLE);
    static const auto setContext = UserCall<SetContextCall>("SetThreadDpiAwarenessContext");
    // DPI_AWARENESS_CONTEXT_PER_MONITOR_AWARE_V2, which older headers do not know.
    if (setContext != nullptr)
        setContext(reinterpret_cast<HANDLE>(static_cast<intptr_t>(-4)));
}

int ScaleToDpi(int length, int dpi) {
    // MulDiv rounds the result: 10 at 144 DPI gives 15, and 7 at 120 gives 9 (8.75 rounded).
    return MulDiv(length, dpi, 96);
}

}  // namespace win32
