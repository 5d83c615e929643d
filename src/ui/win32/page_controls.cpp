/*
 * Attaches a page's side picture and rich-text labels on first use and keeps them for the life of
 * the object, one label per control id. SetMarkup writes markup through Label, and SetDpi passes a
 * new DPI to every label that is attached.
 */
#include "ui/win32/page_controls.h"

#include "ui/res/wizard_ids.h"
#include "ui/win32/dialog_layer.h"

namespace win32 {

void PageControls::ShowSidePicture(HWND dialog, const std::wstring& path) {
    // Subclassing happens only once; if it fails, the picture is left as it is.
    if (sidePicture_.Handle() == nullptr && !sidePicture_.SubclassDlgItem(dialog, IDC_SIDE_PICTURE))
        return;
    sidePicture_.SetAccessibleName(ApplicationName());
    if (!sidePicture_.LoadFromFile(path))
        sidePicture_.ShowBuiltInPicture();
}

controls::CZvHtmlStatic& PageControls::Label(HWND dialog, int id) {
    auto& label = labels_[id];
    // A label whose window is gone is replaced, so a recreated dialog gets a freshly subclassed
    // control.
    if (!label || label->Handle() == nullptr) {
        label = std::make_unique<controls::CZvHtmlStatic>();
        label->SubclassDlgItem(dialog, id);
    }
    return *label;
}

void PageControls::SetDpi(int dpi) {
    for (auto& entry : labels_) {
        // Only labels that are still attached to a window get the new DPI.
        if (entry.second && entry.second->Handle() != nullptr)
            entry.second->SetDpi(dpi);
    }
    if (sidePicture_.Handle() != nullptr)
        InvalidateRect(sidePicture_.Handle(), nullptr, TRUE);
}

void PageControls::SetMarkup(HWND dialog, int id, const std::wstring& markup, bool transparent) {
    controls::CZvHtmlStatic& label = Label(dialog, id);
    SetWindowTextW(label.Handle(), markup.c_str());
    if (transparent)
        label.SetBackgroundMode(controls::CZvHtmlStatic::kBackgroundTransparent);
    label.Redraw();
}

}  // namespace win32
