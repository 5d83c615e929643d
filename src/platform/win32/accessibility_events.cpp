#include "platform/win32/accessibility_events.h"

// __uuidof(IAccessible), not IID_IAccessible: mingw's oleacc and uuid libraries both define
// that symbol, and a reference to it cannot be linked.
#include <oleacc.h>

namespace platform {

void RaiseNameChange(HWND control) {
    NotifyWinEvent(EVENT_OBJECT_NAMECHANGE, control, OBJID_CLIENT, CHILDID_SELF);
}

void RaiseRowValueChange(HWND list, int index) {
    // A list view's items are its children, numbered from 1.
    NotifyWinEvent(EVENT_OBJECT_VALUECHANGE, list, OBJID_CLIENT, index + 1);
}

bool SystemReportsValue(HWND control) {
    IAccessible* object = nullptr;
    if (FAILED(AccessibleObjectFromWindow(control, static_cast<DWORD>(OBJID_CLIENT),
                                          __uuidof(IAccessible),
                                          reinterpret_cast<void**>(&object))) ||
        object == nullptr)
        return false;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR value = nullptr;
    const bool reports = object->get_accValue(self, &value) == S_OK && value != nullptr;
    SysFreeString(value);
    object->Release();
    return reports;
}

}  // namespace platform
