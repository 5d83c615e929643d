/*
 * Binds a C++ object to an existing window through the common-controls subclass mechanism. Attach
 * installs Route as the subclass procedure, with the object pointer as its reference data, and
 * records the object in a window property so Find can recover it from the handle alone. Route
 * passes each message to the virtual OnMessage, whose default hands it on through DefSubclassProc.
 * On WM_NCDESTROY the object unhooks itself before OnDetached runs, and the destructor also
 * detaches.
 */
#include "platform/win32/subclassed_window.h"

#include <commctrl.h>

namespace win32 {

namespace {
// One subclass id for every object: a window carries at most one SubclassedWindow.
constexpr UINT_PTR kSubclassId = 0x5A56;
// The same object, where Find looks for it.
constexpr const wchar_t* kObject = L"SubclassedWindow";
}  // namespace

SubclassedWindow::~SubclassedWindow() {
    Detach();
}

bool SubclassedWindow::Attach(HWND window) {
    // Re-attaching first unhooks any earlier window, so the object is bound to one window at a
    // time; a failed attach leaves it detached.
    Detach();
    if (window == nullptr || !SetWindowSubclass(window, &SubclassedWindow::Route, kSubclassId,
                                                reinterpret_cast<DWORD_PTR>(this))) {
        return false;
    }
    window_ = window;
    SetPropW(window, kObject, this);
    return true;
}

SubclassedWindow* SubclassedWindow::Find(HWND window) {
    // A window never attached, or already detached, has no property and yields null.
    return window == nullptr ? nullptr : static_cast<SubclassedWindow*>(GetPropW(window, kObject));
}

bool SubclassedWindow::AttachDlgItem(HWND dialog, int controlId) {
    return Attach(GetDlgItem(dialog, controlId));
}

void SubclassedWindow::Detach() {
    if (window_ != nullptr) {
        RemoveWindowSubclass(window_, &SubclassedWindow::Route, kSubclassId);
        RemovePropW(window_, kObject);
        window_ = nullptr;
    }
}

LRESULT SubclassedWindow::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefaultHandling(message, wParam, lParam);
}

LRESULT SubclassedWindow::DefaultHandling(UINT message, WPARAM wParam, LPARAM lParam) {
    return DefSubclassProc(window_, message, wParam, lParam);
}

LRESULT CALLBACK SubclassedWindow::Route(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                         UINT_PTR, DWORD_PTR self) {
    auto* object = reinterpret_cast<SubclassedWindow*>(self);
    // The window's last message: the property goes first, the earlier procedure still handles the
    // message, and only then is the subclass removed, so OnDetached runs with Handle() already
    // null.
    if (message == WM_NCDESTROY) {
        RemovePropW(window, kObject);
        const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
        object->Detach();
        object->OnDetached();
        return result;
    }
    return object->OnMessage(message, wParam, lParam);
}

}  // namespace win32
