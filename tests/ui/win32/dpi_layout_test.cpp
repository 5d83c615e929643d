// The wizard at the session's resolution (the Windows suite runs it at 96 per inch, the
// high-resolution script again in prefixes at 120, 144 and 192): every page and the wait
// dialog created for real, no control's text larger than the control (measured with the
// control's own font), no two visible controls overlapping, every window on the screen,
// the labels' text as much larger than at 96 as the resolution is; and a change of
// resolution sent to the sheet reaches fonts, labels, list columns and pictures.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>

#include <string>
#include <vector>

#include "controls/win32/gdi_surface.h"
#include "controls/win32/picture_ex.h"
#include "controls/win32/zv_html_static.h"
#include "platform/win32/window_dpi.h"
#include "support/win32/window_capture.h"
#include "ui/res/wizard_ids.h"
#include "ui/win32/wait_dialog.h"
#include "wizard_test_support.h"

namespace {

using namespace wizard_test;

std::string Describe(HWND window) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    std::string text;
    for (const wchar_t c : std::wstring(className))
        text += static_cast<char>(c < 128 ? c : '?');
    return text + " id " + std::to_string(GetDlgCtrlID(window));
}

std::string Text(const RECT& rect) {
    return "(" + std::to_string(rect.left) + "," + std::to_string(rect.top) + ")-(" +
           std::to_string(rect.right) + "," + std::to_string(rect.bottom) + ")";
}

std::wstring ClassOf(HWND window) {
    wchar_t className[64] = {};
    GetClassNameW(window, className, 64);
    return className;
}

controls::CZvHtmlStatic* LabelOf(HWND window) {
    return dynamic_cast<controls::CZvHtmlStatic*>(win32::SubclassedWindow::Find(window));
}

// The visible children of a window, one level.
std::vector<HWND> VisibleChildren(HWND parent) {
    std::vector<HWND> children;
    for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr;
         child = GetWindow(child, GW_HWNDNEXT)) {
        if (IsWindowVisible(child))
            children.push_back(child);
    }
    return children;
}

// The text's size in the control's own font: one line, or wrapped within `wrapWidth`.
SIZE TextSize(HWND control, const std::wstring& text, int wrapWidth) {
    HDC dc = GetDC(control);
    auto font = reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0));
    HGDIOBJ old = SelectObject(dc, font != nullptr ? font : GetStockObject(SYSTEM_FONT));
    RECT rect{0, 0, wrapWidth > 0 ? wrapWidth : 100000, 0};
    const UINT flags = DT_CALCRECT | DT_NOPREFIX | (wrapWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    DrawTextW(dc, text.c_str(), static_cast<int>(text.size()), &rect, flags);
    SelectObject(dc, old);
    ReleaseDC(control, dc);
    return {rect.right - rect.left, rect.bottom - rect.top};
}

// Whether the control's text fits it; `why` says what did not.
bool TextFits(HWND control, std::string& why) {
    RECT client{};
    GetClientRect(control, &client);
    const int width = client.right;
    const int height = client.bottom;
    if (controls::CZvHtmlStatic* label = LabelOf(control)) {
        // The measured size carries one pixel each way beyond the text.
        const controls::Size text = label->MeasuredSize();
        why = "label text " + std::to_string(text.width) + "x" + std::to_string(text.height);
        return text.width <= width + 1 && text.height <= height + 1;
    }
    const std::wstring text = WindowText(control);
    if (text.empty())
        return true;
    const std::wstring type = ClassOf(control);
    const LONG style = GetWindowLongW(control, GWL_STYLE);
    SIZE size{};
    int room = width;
    if (type == L"Static") {
        const LONG kind = style & SS_TYPEMASK;
        if (kind != SS_LEFT && kind != SS_CENTER && kind != SS_RIGHT && kind != SS_LEFTNOWORDWRAP)
            return true;
        size = TextSize(control, text, kind == SS_LEFTNOWORDWRAP ? 0 : width);
    } else if (type == L"Button") {
        const LONG kind = style & BS_TYPEMASK;
        size = TextSize(control, text, (style & BS_MULTILINE) != 0 ? width : 0);
        if (kind == BS_CHECKBOX || kind == BS_AUTOCHECKBOX || kind == BS_RADIOBUTTON ||
            kind == BS_AUTORADIOBUTTON || kind == BS_3STATE || kind == BS_AUTO3STATE)
            room -= win32::ScaleToDpi(13, win32::WindowDpi(control)) + 3;  // the box
    } else if (type == L"Edit") {
        // A single-line box shows a line of its font; longer texts scroll.
        size = TextSize(control, L"Ag", 0);
        size.cx = 0;
    } else {
        return true;
    }
    why = "text " + std::to_string(size.cx) + "x" + std::to_string(size.cy) + " in " +
          std::to_string(room) + "x" + std::to_string(height);
    return size.cx <= room && size.cy <= height;
}

// Checks a window's controls, and the controls of its visible child dialogs, one level at
// a time: inside the parent, text fitting, no overlap between siblings (a group box holds
// controls that lie on it).
void CheckLayout(HWND parent, const std::string& where) {
    RECT area{};
    GetClientRect(parent, &area);
    const std::vector<HWND> children = VisibleChildren(parent);
    std::vector<RECT> places;
    for (HWND child : children) {
        RECT place{};
        GetWindowRect(child, &place);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&place), 2);
        places.push_back(place);
        const std::string name = where + ": " + Describe(child);
        EXPECT_TRUE(place.left >= 0 && place.top >= 0 && place.right <= area.right &&
                    place.bottom <= area.bottom)
            << name << " lies outside its parent";
        std::string why;
        EXPECT_TRUE(TextFits(child, why)) << name << " is too small for its " << why;
        if (ClassOf(child) == L"#32770")
            CheckLayout(child, where + " > page");
    }
    auto overlapsAllowed = [](HWND window) {
        const LONG style = GetWindowLongW(window, GWL_STYLE);
        return ClassOf(window) == L"#32770" ||
               (ClassOf(window) == L"Button" && (style & BS_TYPEMASK) == BS_GROUPBOX);
    };
    for (size_t i = 0; i < children.size(); ++i) {
        for (size_t j = i + 1; j < children.size(); ++j) {
            if (overlapsAllowed(children[i]) || overlapsAllowed(children[j]))
                continue;
            RECT common{};
            EXPECT_FALSE(IntersectRect(&common, &places[i], &places[j]))
                << where << ": " << Describe(children[i]) << " " << Text(places[i]) << " overlaps "
                << Describe(children[j]) << " " << Text(places[j]);
        }
    }
}

void CheckOnScreen(HWND window, const std::string& where) {
    RECT work{};
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    RECT place{};
    GetWindowRect(window, &place);
    EXPECT_TRUE(place.left >= work.left && place.top >= work.top && place.right <= work.right &&
                place.bottom <= work.bottom)
        << where << " (" << place.left << "," << place.top << ")-(" << place.right << ","
        << place.bottom << ") is not inside the work area";
}

// A label's text height laid out again at `dpi`, on a copy of its renderer.
int LabelHeightAt(controls::CZvHtmlStatic& label, int dpi) {
    controls::CZvHtmlDrawer renderer = label.Renderer();
    renderer.SetRepaintHandler(nullptr);
    HDC dc = CreateCompatibleDC(nullptr);
    int height = 0;
    {
        controls::GdiSurface surface(dc, dpi);
        height = renderer.MeasureMarkup(surface, label.Markup(), 0).height;
    }
    DeleteDC(dc);
    return height;
}

std::wstring DpiName() {
    return std::to_wstring(win32::SystemDpi() * 100 / 96);
}

TEST(DpiLayout, EveryPageFitsAndReadsAsAt96) {
    const int dpi = win32::SystemDpi();
    WizardEnvironment environment;
    environment.fake.AddPackage("pack.dat", std::string(2048, 'p'));
    WizardRun run(environment);
    const wchar_t* captures[] = {L"page1-welcome", L"page2-directories", L"page3-plan"};
    for (int page = 0; page < 3; ++page) {
        const std::string where = "page " + std::to_string(page + 1) + " at " + std::to_string(dpi);
        SCOPED_TRACE(where);
        if (page > 0)
            run.Press(PSBTN_NEXT);
        ASSERT_TRUE(run.WaitForPage(page));
        run.OnWizardThread([&] {
            // Labels lay out when they paint.
            RedrawWindow(run.Frame(), nullptr, nullptr,
                         RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
            CheckLayout(run.Frame(), where);
            CheckOnScreen(run.Frame(), where);
            const HWND window = run.PageWindow(page);
            controls::CZvHtmlStatic* title = LabelOf(GetDlgItem(window, IDC_PAGE_TITLE));
            controls::CZvHtmlStatic* body = LabelOf(GetDlgItem(window, IDC_PAGE_BODY));
            if (title == nullptr || body == nullptr || body->Markup().empty())
                return;
            // Each label's text grows with the resolution, once; the title stays as much
            // larger than the body text as at 96.
            for (controls::CZvHtmlStatic* label : {title, body}) {
                const int here = LabelHeightAt(*label, dpi);
                const int reference = LabelHeightAt(*label, 96);
                EXPECT_NEAR(here, reference * dpi / 96.0, reference * dpi / 96.0 * 0.15)
                    << Describe(label->Handle());
                EXPECT_EQ(label->MeasuredSize().height, here) << Describe(label->Handle());
            }
            const double ratio =
                static_cast<double>(LabelHeightAt(*title, dpi)) / LabelHeightAt(*body, dpi);
            const double ratio96 =
                static_cast<double>(LabelHeightAt(*title, 96)) / LabelHeightAt(*body, 96);
            EXPECT_NEAR(ratio, ratio96, ratio96 * 0.15);
        });
        if (dpi != 96) {
            EXPECT_TRUE(SaveWindowAsPng(run.Frame(), ArtifactPath(std::wstring(captures[page]) +
                                                                  L"-" + DpiName() + L".png")));
        }
    }
}

TEST(DpiLayout, WaitDialogFits) {
    CWaitThread* thread = CWaitThread::Start();
    ASSERT_NE(thread, nullptr);
    ASSERT_TRUE(WaitFor([&] { return thread->Dialog() != nullptr; }));
    const HWND dialog = thread->Dialog();
    ShowWindow(dialog, SW_SHOWNOACTIVATE);
    // Its own thread lays the label out; a message through it waits for that.
    SendMessageW(dialog, WM_NULL, 0, 0);
    CheckLayout(dialog, "wait dialog");
    CheckOnScreen(dialog, "wait dialog");
    if (win32::SystemDpi() != 96) {
        EXPECT_TRUE(SaveWindowAsPng(dialog, ArtifactPath(L"wait-dialog-" + DpiName() + L".png")));
    }
    thread->TakeDown();
    EXPECT_TRUE(WaitFor([&] { return !IsWindow(dialog); }));
}

// What a monitor of another scaling does to the sheet: WM_DPICHANGED with the new
// resolution and the rectangle the system suggests.
TEST(DpiLayout, ChangeOfResolutionReachesTheControls) {
    const int dpi = win32::SystemDpi();
    const int next = dpi * 3 / 2;
    WizardEnvironment environment;
    environment.fake.AddPackage("pack.dat", std::string(2048, 'p'));
    WizardRun run(environment);
    ASSERT_TRUE(run.AdvanceTo(2));
    const HWND page = run.PageWindow(2);
    const HWND list = GetDlgItem(page, IDC_PACKAGE_LIST);
    controls::CZvHtmlStatic* title = LabelOf(GetDlgItem(page, IDC_PAGE_TITLE));
    ASSERT_NE(title, nullptr);
    std::vector<int> widths;
    int titleHeight = 0;
    run.OnWizardThread([&] {
        for (int column = 0; column < 7; ++column)
            widths.push_back(static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0)));
        titleHeight = title->MeasuredSize().height;
    });
    RECT suggested{};
    GetWindowRect(run.Frame(), &suggested);
    suggested.right += 40;
    suggested.bottom += 30;
    run.OnWizardThread([&] {
        SendMessageW(run.Frame(), WM_DPICHANGED, MAKEWPARAM(next, next),
                     reinterpret_cast<LPARAM>(&suggested));
        UpdateWindow(title->Handle());
    });
    RECT now{};
    GetWindowRect(run.Frame(), &now);
    EXPECT_TRUE(EqualRect(&now, &suggested)) << "the sheet takes the suggested rectangle";
    run.OnWizardThread([&] {
        EXPECT_EQ(title->Dpi(), next);
        // The label was laid out again at the new resolution.
        EXPECT_EQ(title->MeasuredSize().height, LabelHeightAt(*title, next));
        EXPECT_NEAR(title->MeasuredSize().height, titleHeight * 1.5, titleHeight * 0.15);
        for (int column = 0; column < 7; ++column) {
            const int width = static_cast<int>(SendMessageW(list, LVM_GETCOLUMNWIDTH, column, 0));
            EXPECT_NEAR(width, widths[column] * 1.5, 2) << "column " << column;
        }
    });
}

// The initialization dialog's animation: its frames are shown scaled to the resolution,
// and follow a change of it.
TEST(DpiLayout, AnimationFollowsTheResolution) {
    const HWND parent = CreateWindowExW(0, L"STATIC", L"", WS_POPUP | WS_VISIBLE, 0, 0, 600, 400,
                                        nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(parent, nullptr);
    CreateWindowExW(0, L"STATIC", L"", WS_CHILD | WS_VISIBLE, 0, 0, 10, 10, parent,
                    reinterpret_cast<HMENU>(static_cast<INT_PTR>(77)), nullptr, nullptr);
    CPictureEx animation;
    ASSERT_TRUE(animation.SubclassDlgItem(parent, 77));
    ASSERT_TRUE(animation.LoadFromResource(133));
    const int dpi = win32::SystemDpi();
    for (const int shown : {dpi, dpi * 2}) {
        animation.SetDpi(shown);
        RECT client{};
        GetClientRect(animation.Handle(), &client);
        EXPECT_EQ(client.right, MulDiv(animation.PictureWidth(), shown, 96)) << shown;
        EXPECT_EQ(client.bottom, MulDiv(animation.PictureHeight(), shown, 96)) << shown;
    }
    animation.Unload();
    DestroyWindow(parent);
}

}  // namespace
