/*
 * Ties Win32 dialogs to C++ objects. DialogProc and PageProc find the object, from the creation
 * parameter on WM_INITDIALOG and from DWLP_USER afterwards, and pass it to Route. Route stores the
 * pointer and the handle on WM_INITDIALOG, calls the virtual Dispatch, and clears both after
 * WM_NCDESTROY, so the object can outlive its window. Dispatch maps messages to the virtual
 * handlers. PropertyPage::Dispatch first maps wizard notifications, whose answers go back through
 * DWLP_MSGRESULT. Free helpers name the application, show its message boxes and place windows.
 */
#include "ui/win32/dialog_layer.h"

#include <algorithm>
#include <vector>

#include "platform/module_info.h"

namespace win32 {

std::wstring DialogWindow::ItemText(int id) const {
    const HWND item = Item(id);
    const int length = GetWindowTextLengthW(item);
    // Leaves one more slot for the terminating null that GetWindowTextW writes. The string is then
    // cut to the characters actually copied, or to 0 on failure.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(item, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

void DialogWindow::SetItemText(int id, const std::wstring& text) const {
    SetDlgItemTextW(window_, id, text.c_str());
}

bool DialogWindow::IsChecked(int id) const {
    return IsDlgButtonChecked(window_, id) == BST_CHECKED;
}

void DialogWindow::SetChecked(int id, bool checked) const {
    CheckDlgButton(window_, id, checked ? BST_CHECKED : BST_UNCHECKED);
}

INT_PTR DialogWindow::NotifyResult(LONG_PTR value) {
    SetWindowLongPtrW(window_, DWLP_MSGRESULT, value);
    // A dialog procedure returns a notification's result through DWLP_MSGRESULT, not through its
    // return value. It must also return TRUE for the system to read it.
    return TRUE;
}

INT_PTR DialogWindow::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    INT_PTR result = 0;
    switch (message) {
        case WM_INITDIALOG:
            return OnInitDialog();
        case WM_TIMER:
            OnTimer(wParam);
            return TRUE;
        case WM_COMMAND:
            // LOWORD is the control or menu id, HIWORD the notification code.
            return OnCommand(LOWORD(wParam), HIWORD(wParam)) ? TRUE : FALSE;
        case WM_DESTROY:
            OnDestroy();
            return FALSE;
        case WM_DPICHANGED:
            // The window takes its new rectangle before the handler runs, so OnDpiChanged already
            // sees the new size.
            TakeSuggestedRect(window_, lParam);
            OnDpiChanged(LOWORD(wParam));
            return TRUE;
        default:
            return OnMessage(message, wParam, lParam, result) ? result : FALSE;
    }
}

INT_PTR DialogWindow::Route(DialogWindow* self, HWND window, UINT message, WPARAM wParam,
                            LPARAM lParam) {
    // Stored before Dispatch, so that OnInitDialog already has window_ and later messages find the
    // object.
    if (message == WM_INITDIALOG) {
        SetWindowLongPtrW(window, DWLP_USER, reinterpret_cast<LONG_PTR>(self));
        self->window_ = window;
    }
    // Messages that arrive before WM_INITDIALOG find no pointer yet and get default processing.
    if (self == nullptr)
        return FALSE;
    const INT_PTR result = self->Dispatch(message, wParam, lParam);
    // WM_NCDESTROY is the window's last message. After it Handle() is null and no further message
    // reaches the object.
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, DWLP_USER, 0);
        self->window_ = nullptr;
    }
    return result;
}

INT_PTR CALLBACK DialogWindow::DialogProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* self = message == WM_INITDIALOG
                     ? reinterpret_cast<DialogWindow*>(lParam)
                     : reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    return Route(self, window, message, wParam, lParam);
}

INT_PTR ModalDialog::DoModal(HWND parent) {
    return DialogBoxParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent,
                           &DialogWindow::DialogProc, reinterpret_cast<LPARAM>(this));
}

void ModalDialog::EndDialog(INT_PTR result) {
    ::EndDialog(window_, result);
}

bool ModalDialog::OnCommand(int id, int code) {
    (void)code;
    // Esc and the close box arrive as IDCANCEL.
    if (id == IDCANCEL || id == IDOK) {
        EndDialog(id);
        return true;
    }
    return false;
}

bool ModelessDialog::Create(HWND parent) {
    return CreateDialogParamW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(templateId_), parent,
                              &DialogWindow::DialogProc, reinterpret_cast<LPARAM>(this)) != nullptr;
}

void ModelessDialog::Destroy() {
    // DestroyWindow ends in WM_NCDESTROY, where Route clears window_.
    if (window_ != nullptr)
        DestroyWindow(window_);
}

HPROPSHEETPAGE PropertyPage::CreatePage() {
    PROPSHEETPAGEW page = {};
    page.dwSize = sizeof(page);
    page.dwFlags = PSP_DEFAULT;
    page.hInstance = GetModuleHandleW(nullptr);
    page.pszTemplate = MAKEINTRESOURCEW(templateId_);
    page.pfnDlgProc = &PropertyPage::PageProc;
    page.lParam = reinterpret_cast<LPARAM>(this);
    return CreatePropertySheetPageW(&page);
}

void PropertyPage::PostWizardButtons(int value) const {
    // Posted, so the buttons change only after the current message has been handled.
    PostMessageW(Sheet(), PSM_SETWIZBUTTONS, 0, value);
}

INT_PTR CALLBACK PropertyPage::PageProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    DialogWindow* self = nullptr;
    if (message == WM_INITDIALOG) {
        const auto* page = reinterpret_cast<const PROPSHEETPAGEW*>(lParam);
        // A page's WM_INITDIALOG carries the page structure, whose lParam CreatePage set to the
        // object.
        self = reinterpret_cast<PropertyPage*>(page->lParam);
    } else {
        self = reinterpret_cast<DialogWindow*>(GetWindowLongPtrW(window, DWLP_USER));
    }
    return Route(self, window, message, wParam, lParam);
}

INT_PTR PropertyPage::Dispatch(UINT message, WPARAM wParam, LPARAM lParam) {
    if (message != WM_NOTIFY)
        return DialogWindow::Dispatch(message, wParam, lParam);
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    switch (header->code) {
        case PSN_SETACTIVE:
            // 0 lets the page activate; -1 refuses it.
            return NotifyResult(OnSetActive() ? 0 : -1);
        case PSN_WIZNEXT:
            return NotifyResult(OnWizardNext());
        case PSN_WIZBACK:
            return NotifyResult(OnWizardBack());
        case PSN_WIZFINISH:
            // For these two notifications a nonzero result keeps the wizard open, so the handler's
            // true is sent as FALSE.
            return NotifyResult(OnWizardFinish() ? FALSE : TRUE);
        case PSN_QUERYCANCEL:
            return NotifyResult(OnQueryCancel() ? FALSE : TRUE);
        default:
            return DialogWindow::Dispatch(message, wParam, lParam);
    }
}

std::wstring ApplicationName() {
    std::wstring name = platform::GetModuleFilePath();
    // Both separators are taken, so folders are dropped whichever form the path uses. The
    // extension is cut afterwards, so a dot in a folder name does not count: "C:\app\setup.exe"
    // gives "setup".
    const size_t slash = name.find_last_of(L"\\/");
    if (slash != std::wstring::npos)
        name.erase(0, slash + 1);
    const size_t dot = name.rfind(L'.');
    // dot > 0 keeps a name that is only an extension, such as ".exe", whole.
    if (dot != std::wstring::npos && dot > 0)
        name.erase(dot);
    return name;
}

int ShowAppMessage(HWND owner, const std::wstring& text, UINT type) {
    return MessageBoxW(owner, text.c_str(), ApplicationName().c_str(), type);
}

void TakeSuggestedRect(HWND window, LPARAM suggested) {
    const auto* rect = reinterpret_cast<const RECT*>(suggested);
    if (rect == nullptr)
        return;
    SetWindowPos(window, nullptr, rect->left, rect->top, rect->right - rect->left,
                 rect->bottom - rect->top, SWP_NOZORDER | SWP_NOACTIVATE);
}

void CentreWindow(HWND window, HWND reference) {
    RECT area = {};
    if (reference != nullptr)
        GetWindowRect(reference, &area);
    else
        SystemParametersInfoW(SPI_GETWORKAREA, 0, &area, 0);
    RECT own = {};
    GetWindowRect(window, &own);
    const int width = own.right - own.left;
    const int height = own.bottom - own.top;
    // A window larger than the area keeps its top-left corner (caption, first controls)
    // on the screen.
    const int x = area.left + std::max(0L, (area.right - area.left - width) / 2);
    // Example: an area 1920 pixels wide at left 0 with an 800-pixel window gives x 560. A
    // 2000-pixel window gives x 0.
    const int y = area.top + std::max(0L, (area.bottom - area.top - height) / 2);
    SetWindowPos(window, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

}  // namespace win32
