#pragma once
// The accessible object our own controls hand to screen readers on WM_GETOBJECT: the system
// has no standard object for a static control everywhere, and none knows what our labels
// and pictures show.
#include <windows.h>

#include <string>

#include "controls/accessible_facts.h"
#include "platform/win32/subclassed_window.h"

namespace controls {

// For WM_GETOBJECT: true with the answer when the client object is asked for; otherwise the
// message goes on to the default handling. A label's name is read from its window text at
// each question (WM_GETTEXT gives its plain text); a picture's is `givenName`.
bool AnswerAccessibleObject(HWND window, WPARAM wParam, LPARAM lParam, AccessibleRole role,
                            const std::wstring& givenName, LRESULT& answer);

// Gives a system text control of a dialog (the download page's read-only status line) our
// object, named by its text, where the system has none for it.
class AccessibleText : public win32::SubclassedWindow {
  protected:
    LRESULT OnMessage(UINT message, WPARAM wParam, LPARAM lParam) override;
};

}  // namespace controls
