/*
 * A static label that shows its text as markup through a renderer, with links that open addresses.
 * Painting builds a background bitmap once and caches it (either what the parent drew under the
 * label or a fill effect), measures and places the text into textRect_, then composes background
 * and text off-screen and copies the result in one step. When the hot link changes, the renderer
 * calls back through WM_HTML_REPAINT, which redraws from the cached background and textRect_
 * without measuring again. Text, font and enabled state come in through the usual window messages,
 * and WM_GETTEXT answers with the text stripped of markup.
 */
#include "controls/win32/zv_html_static.h"

#include <windowsx.h>

#include <algorithm>
#include <cstring>

#include "controls/label_layout.h"
#include "controls/markup_text.h"
#include "controls/win32/accessible_control.h"
#include "controls/win32/gdi_surface.h"
#include "controls/win32/link_opener.h"
#include "controls/win32/zv_draw_manager.h"
#include "platform/system_colours.h"
#include "platform/win32/window_dpi.h"

namespace controls {

namespace {

constexpr int kHelpCursorId = 106;
constexpr Colour kLinkColour = 0xFF0000;  // blue, as the platform orders colours

// Six hex digits, high to low, after 0x: kLinkColour 0xFF0000 gives "0xFF0000", and bits above the
// low 24 are dropped.
std::wstring Hex6(uint32_t value) {
    static constexpr wchar_t kDigits[] = L"0123456789ABCDEF";
    std::wstring text = L"0x";
    for (int shift = 20; shift >= 0; shift -= 4)
        text += kDigits[(value >> shift) & 0xF];
    return text;
}

// The system's hand cursor, or the one of the old help program where there is none.
HCURSOR LoadHandCursor(bool& owned) {
    owned = false;
    // LoadCursorW with a null module returns a shared system cursor, which must not be destroyed,
    // so owned stays false.
    if (HCURSOR hand = LoadCursorW(nullptr, IDC_HAND))
        return hand;
    wchar_t directory[MAX_PATH] = {};
    const UINT length = GetWindowsDirectoryW(directory, MAX_PATH);
    // Zero means failure, and a length of MAX_PATH or more means the buffer was too small.
    if (length == 0 || length >= MAX_PATH)
        return nullptr;
    const std::wstring path = std::wstring(directory) + L"\\winhlp32.exe";
    HMODULE help = LoadLibraryExW(path.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE);
    if (help == nullptr)
        return nullptr;
    HCURSOR copy = nullptr;
    if (HCURSOR cursor = LoadCursorW(help, MAKEINTRESOURCEW(kHelpCursorId))) {
        // Copied before FreeLibrary unloads the module the cursor came from; only this copy is
        // owned and destroyed with the label.
        copy = CopyCursor(cursor);
        owned = copy != nullptr;
    }
    FreeLibrary(help);
    return copy;
}

Rect ToRect(const RECT& r) {
    return {r.left, r.top, r.right, r.bottom};
}

}  // namespace

CZvHtmlStatic::CZvHtmlStatic()
    : textColour_(platform::SystemColour(kSystemWindowText)),
      backgroundColours_{platform::SystemColour(kSystemButtonFace),
                         platform::SystemColour(kSystemButtonFace),
                         platform::SystemColour(kSystemButtonFace)} {
    // Links use one colour in both states and differ only in underlining, which appears on hover.
    const std::wstring colour = L"color:" + Hex6(kLinkColour) + L"; text-decoration:";
    renderer_.Sheet().Add(L"a:link", colour + L"none");
    renderer_.Sheet().Add(L"a:hover", colour + L"underline");
    // SendMessageW runs the repaint on the window's thread before returning; with no window
    // attached nothing happens.
    renderer_.SetRepaintHandler([this](int hotLink) {
        if (Handle() != nullptr)
            SendMessageW(Handle(), WM_HTML_REPAINT, static_cast<WPARAM>(hotLink), 0);
    });
    handCursor_ = LoadHandCursor(ownsHandCursor_);
}

CZvHtmlStatic::~CZvHtmlStatic() {
    Detach();
    DiscardBackground();
    if (ownsHandCursor_)
        DestroyCursor(handCursor_);
}

bool CZvHtmlStatic::SubclassDlgItem(HWND dialog, int controlId) {
    if (!AttachDlgItem(dialog, controlId))
        return false;
    HWND window = Handle();
    const LONG_PTR style = GetWindowLongPtrW(window, GWL_STYLE);
    // SS_NOTIFY makes the static control take mouse input itself instead of passing it to the
    // parent, so cursor, move and click messages reach this handler.
    SetWindowLongPtrW(window, GWL_STYLE, (style & ~(WS_HSCROLL | WS_VSCROLL)) | SS_NOTIFY);
    enabled_ = (style & WS_DISABLED) == 0;
    renderer_.SetEnabled(enabled_);
    dpi_ = win32::WindowDpi(window);
    HGDIOBJ font = GetStockObject(DEFAULT_GUI_FONT);
    if (font == nullptr)
        font = GetStockObject(ANSI_VAR_FONT);
    // Stock fonts are made for the system's resolution.
    SetLabelFont(static_cast<HFONT>(font), win32::SystemDpi());
    // The template's text, as the static control keeps it.
    const auto length = static_cast<size_t>(DefaultHandling(WM_GETTEXTLENGTH, 0, 0));
    // One more character for the terminator; the text is then cut to what was copied, never past
    // the reported length.
    std::wstring text(length + 1, L'\0');
    const auto copied = static_cast<size_t>(
        DefaultHandling(WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
    text.resize(std::min(copied, length));
    text_ = std::move(text);
    Redraw();
    return true;
}

void CZvHtmlStatic::SetBackgroundMode(int mode) {
    if (mode == backgroundMode_)
        return;
    backgroundMode_ = mode;
    DiscardBackground();
    // A visible label would capture its own old picture as the "transparent" background:
    // let the parent paint the area first.
    HWND parent = Handle() != nullptr ? GetParent(Handle()) : nullptr;
    if (parent != nullptr && IsWindowVisible(Handle())) {
        RECT area{};
        GetWindowRect(Handle(), &area);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
        RedrawWindow(parent, &area, nullptr,
                     RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW);
    }
}

void CZvHtmlStatic::SetBackgroundFill(int effect, Colour first, Colour middle, Colour end) {
    backgroundEffect_ = effect;
    backgroundColours_[0] = first;
    backgroundColours_[1] = middle;
    backgroundColours_[2] = end;
    // A transparent background is a copy of the parent's drawing, which the fill settings do not
    // change, so it is kept.
    if (backgroundMode_ != kBackgroundTransparent)
        DiscardBackground();
}

void CZvHtmlStatic::SetMargins(int horizontal, int vertical) {
    marginX_ = horizontal;
    marginY_ = vertical;
}

void CZvHtmlStatic::Redraw() {
    if (Handle() != nullptr)
        RedrawWindow(Handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW);
}

void CZvHtmlStatic::DiscardBackground() {
    if (background_ != nullptr) {
        DeleteObject(background_);
        background_ = nullptr;
    }
}

void CZvHtmlStatic::OnDetached() {
    DiscardBackground();
}

void CZvHtmlStatic::SetDpi(int dpi) {
    if (dpi <= 0 || dpi == dpi_)
        return;
    dpi_ = dpi;
    // The background is rebuilt at the next paint for the new resolution.
    DiscardBackground();
    Redraw();
}

void CZvHtmlStatic::SetLabelFont(HFONT font, int fontDpi) {
    font_ = font;
    LOGFONTW logFont{};
    // The handle is kept for WM_GETFONT even when its details cannot be read, and the body rule is
    // then left as it was.
    if (font == nullptr || GetObjectW(font, sizeof(logFont), &logFont) == 0)
        return;
    // A negative height loses its sign as a length, so -12 reads as 12 points at 96.
    std::wstring rule = L"font-size:" + BodyFontSize(logFont.lfHeight, fontDpi) + L"; color:" +
                        Hex6(textColour_) + L"; font-family:" + logFont.lfFaceName +
                        L"; font-weight:" + std::to_wstring(logFont.lfWeight);
    if (logFont.lfItalic)
        rule += L"; font-style:italic";
    renderer_.Sheet().Add(L"body", rule);
}

std::wstring CZvHtmlStatic::MarkupToDraw() const {
    // The colour wrapper is added on each call; text_ keeps only what was set, so WM_GETTEXT
    // strips nothing extra.
    return L"<font color=" + Hex6(textColour_) + L">" + text_ + L"</font>";
}

POINT CZvHtmlStatic::CursorInClient() const {
    POINT point{};
    GetCursorPos(&point);
    ScreenToClient(Handle(), &point);
    return point;
}

void CZvHtmlStatic::Paint(HDC dc) {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    // Built only when none is cached, since size, mode, fill and dpi changes can discard it; in
    // transparent mode the first paint captures the parent's drawing from the DC, which the label
    // never erases because WM_ERASEBKGND returns 1.
    if (background_ == nullptr && width > 0 && height > 0) {
        background_ = CreateCompatibleBitmap(dc, width, height);
        HDC memory = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(memory, background_);
        if (backgroundMode_ == kBackgroundTransparent) {
            // What the parent drew under the label: the label never erases.
            BitBlt(memory, 0, 0, width, height, dc, client.left, client.top, SRCCOPY);
        } else {
            CZvDrawManager::FillBackground(memory, {0, 0, width, height}, backgroundEffect_,
                                           backgroundColours_[0], backgroundColours_[1],
                                           backgroundColours_[2], granularity_, 5);
        }
        SelectObject(memory, old);
        DeleteDC(memory);
    }
    // Reset so that an empty text leaves no clickable area and no measured size.
    textRect_ = {};
    measured_ = {};
    if (!text_.empty()) {
        const auto style = static_cast<uint32_t>(GetWindowLongPtrW(Handle(), GWL_STYLE));
        GdiSurface surface(dc, dpi_);
        // Measured on every paint with the width that the style and the horizontal margin leave,
        // then placed by the style and both margins.
        const Size size = renderer_.MeasureMarkup(surface, MarkupToDraw(),
                                                  LabelMaxWidth(ToRect(client), style, marginX_));
        measured_ = size;
        const Rect place = PlaceLabelText(ToRect(client), style, marginX_, marginY_, size);
        textRect_ = {place.left, place.top, place.right, place.bottom};
    }
    DrawLabel(dc);
}

void CZvHtmlStatic::DrawLabel(HDC target) {
    RECT client{};
    GetClientRect(Handle(), &client);
    const int width = client.right - client.left;
    const int height = client.bottom - client.top;
    if (width <= 0 || height <= 0)
        return;
    // Composed off-screen and copied once, so the text never shows over a half-drawn background.
    HDC memory = CreateCompatibleDC(target);
    HBITMAP picture = CreateCompatibleBitmap(target, width, height);
    HGDIOBJ oldPicture = SelectObject(memory, picture);
    if (background_ != nullptr) {
        HDC source = CreateCompatibleDC(target);
        HGDIOBJ old = SelectObject(source, background_);
        BitBlt(memory, 0, 0, width, height, source, 0, 0, SRCCOPY);
        SelectObject(source, old);
        DeleteDC(source);
    }
    if (!text_.empty()) {
        GdiSurface surface(memory, dpi_);
        const Rect place = ToRect(textRect_);
        // When disabled, the renderer draws in its disabled colour, set here to highlight for the
        // offset copy and then to shadow for the main one.
        if (!enabled_) {
            // Embossed: a highlight copy one pixel right and down under a shadow copy.
            renderer_.SetDisabledColour(platform::SystemColour(kSystemButtonHighlight));
            renderer_.DrawMarkup(
                surface, {place.left + 1, place.top + 1, place.right + 1, place.bottom + 1});
            renderer_.SetDisabledColour(platform::SystemColour(kSystemButtonShadow));
        }
        renderer_.DrawMarkup(surface, place);
    }
    BitBlt(target, 0, 0, width, height, memory, 0, 0, SRCCOPY);
    SelectObject(memory, oldPicture);
    DeleteObject(picture);
    DeleteDC(memory);
}

LRESULT CZvHtmlStatic::CopyPlainText(WPARAM size, LPARAM buffer) const {
    const std::wstring plain = MarkupToPlainText(text_);
    auto* out = reinterpret_cast<wchar_t*>(buffer);
    if (out == nullptr || size == 0)
        return 0;
    // One character is kept for the terminator: with size 5 and the plain text "Hello world", 4
    // characters are copied, out[4] is zero and 4 is returned.
    const size_t count = std::min<size_t>(plain.size(), size - 1);
    std::memcpy(out, plain.data(), count * sizeof(wchar_t));
    out[count] = L'\0';
    return static_cast<LRESULT>(count);
}

LRESULT CZvHtmlStatic::OnMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_PAINT: {
            PAINTSTRUCT paint{};
            HDC dc = BeginPaint(Handle(), &paint);
            Paint(dc);
            EndPaint(Handle(), &paint);
            return 0;
        }
        case WM_PRINTCLIENT:
            Paint(reinterpret_cast<HDC>(wParam));
            return 0;
        case WM_ERASEBKGND:
            return 1;
        case WM_SETTEXT:
            // A null text pointer empties the label; the markup is kept as given.
            text_ = lParam != 0 ? reinterpret_cast<const wchar_t*>(lParam) : L"";
            Redraw();
            return TRUE;
        case WM_GETTEXT:
            return CopyPlainText(wParam, lParam);
        case WM_GETTEXTLENGTH:
            return static_cast<LRESULT>(MarkupToPlainText(text_).size());
        case WM_GETOBJECT: {
            LRESULT answer = 0;
            if (AnswerAccessibleObject(Handle(), wParam, lParam, AccessibleRole::StaticText, {},
                                       answer))
                return answer;
            return DefaultHandling(message, wParam, lParam);
        }
        case WM_SETFONT:
            // A font handed in is made for the window's resolution.
            SetLabelFont(reinterpret_cast<HFONT>(wParam), dpi_);
            Redraw();
            return 0;
        case WM_GETFONT:
            return reinterpret_cast<LRESULT>(font_);
        case win32::kDpiChangedAfterParent:
            SetDpi(win32::WindowDpi(Handle()));
            return 0;
        case WM_ENABLE: {
            // Default handling runs first; the label then keeps the state itself for painting,
            // cursor choice and clicks.
            const LRESULT result = DefaultHandling(message, wParam, lParam);
            enabled_ = wParam != 0;
            renderer_.SetEnabled(enabled_);
            Redraw();
            return result;
        }
        case WM_SIZE: {
            const LRESULT result = DefaultHandling(message, wParam, lParam);
            // A fill background depends on the size and is rebuilt; a transparent one is kept.
            if (backgroundMode_ != kBackgroundTransparent)
                DiscardBackground();
            Redraw();
            return result;
        }
        case WM_MOUSEMOVE: {
            TRACKMOUSEEVENT track{};
            track.cbSize = sizeof(track);
            track.dwFlags = TME_LEAVE;
            track.hwndTrack = Handle();
            // Requested again on every move, so a WM_MOUSELEAVE follows each time the pointer
            // leaves.
            TrackMouseEvent(&track);
            break;
        }
        case WM_MOUSELEAVE: {
            const POINT point = CursorInClient();
            // Hit-tests where the pointer is after it has left, so the renderer can update its hot
            // link; the result itself is not needed.
            renderer_.HitTestLink({point.x, point.y});
            return 0;
        }
        case WM_SETCURSOR:
            if (enabled_) {
                const POINT point = CursorInClient();
                // Over a link the hand is set and TRUE keeps the default handler from setting its
                // own cursor; elsewhere default handling picks the cursor.
                if (renderer_.HitTestLink({point.x, point.y}) && handCursor_ != nullptr) {
                    SetCursor(handCursor_);
                    return TRUE;
                }
            }
            break;
        case WM_LBUTTONDOWN: {
            const POINT point{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            // Clicks outside the text rectangle found at the last paint are ignored.
            if (enabled_ && PtInRect(&textRect_, point)) {
                const LinkActivation link = renderer_.ActivateLink({point.x, point.y});
                // A message link has no host window to go to in the label: nothing happens.
                if (link.kind == LinkKind::kAddress) {
                    if (handCursor_ != nullptr)
                        SetCursor(handCursor_);
                    OpenAddress(link.target);
                }
            }
            break;
        }
        case WM_HTML_REPAINT: {
            HDC dc = GetDC(Handle());
            // Draws with the background and text place from the last paint; nothing is measured
            // again.
            DrawLabel(dc);
            ReleaseDC(Handle(), dc);
            return 1;
        }
        default:
            break;
    }
    return DefaultHandling(message, wParam, lParam);
}

}  // namespace controls
