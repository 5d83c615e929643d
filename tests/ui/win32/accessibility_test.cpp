// What a screen reader finds in the wizard, asked from this thread as a screen reader asks
// from its own: the accessible objects of the labels and pictures of every page and dialog,
// and the events the download page raises while a download runs.
#include <gtest/gtest.h>
#include <windows.h>

#include <commctrl.h>
#include <oleacc.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/win32/accessibility_events.h"
#include "support/refusing_port.h"
#include "ui/res/wizard_ids.h"
#include "ui/win32/init_dialog.h"
#include "ui/win32/page3.h"
#include "wizard_test_support.h"

namespace {

using namespace wizard_test;

struct Accessible {
    HRESULT found = E_FAIL;
    std::wstring name;
    long role = 0;
    long state = 0;
};

// COM for this thread, as a screen reader's own thread has it.
class ComThread {
  public:
    ComThread() : started_(SUCCEEDED(CoInitialize(nullptr))) {}
    ~ComThread() {
        if (started_)
            CoUninitialize();
    }

  private:
    bool started_;
};

Accessible AskWindow(HWND window) {
    Accessible facts;
    IAccessible* object = nullptr;
    facts.found =
        AccessibleObjectFromWindow(window, static_cast<DWORD>(OBJID_CLIENT), __uuidof(IAccessible),
                                   reinterpret_cast<void**>(&object));
    if (FAILED(facts.found) || object == nullptr)
        return facts;
    VARIANT self;
    VariantInit(&self);
    self.vt = VT_I4;
    self.lVal = CHILDID_SELF;
    BSTR name = nullptr;
    if (object->get_accName(self, &name) == S_OK && name != nullptr)
        facts.name.assign(name, SysStringLen(name));
    SysFreeString(name);
    VARIANT value;
    VariantInit(&value);
    if (SUCCEEDED(object->get_accRole(self, &value)) && value.vt == VT_I4)
        facts.role = value.lVal;
    VariantInit(&value);
    if (SUCCEEDED(object->get_accState(self, &value)) && value.vt == VT_I4)
        facts.state = value.lVal;
    object->Release();
    return facts;
}

void ExpectLabel(HWND dialog, int id, const std::wstring& name) {
    SCOPED_TRACE(testing::Message() << "label " << id);
    const Accessible facts = AskWindow(GetDlgItem(dialog, id));
    ASSERT_EQ(facts.found, S_OK);
    EXPECT_EQ(facts.role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_EQ(facts.name, name);
    EXPECT_NE(facts.state & STATE_SYSTEM_READONLY, 0);
}

void ExpectPicture(HWND dialog, int id) {
    SCOPED_TRACE(testing::Message() << "picture " << id);
    const Accessible facts = AskWindow(GetDlgItem(dialog, id));
    ASSERT_EQ(facts.found, S_OK);
    EXPECT_EQ(facts.role, ROLE_SYSTEM_GRAPHIC);
    // The application's name, as the message boxes' caption gives it: this test program's.
    EXPECT_EQ(facts.name, L"ui_screen_tests");
    EXPECT_EQ(facts.state & STATE_SYSTEM_INVISIBLE, 0);
}

TEST(AccessibilityTest, PagesNameTheirLabelsAndPictures) {
    ComThread com;
    WizardEnvironment environment;
    environment.fake.AddPackage("pack.dat", std::string(2048, 'p'));
    environment.context.config[L"bodytext"] = L"<b>欢迎</b>使用 &amp; 安装";
    WizardRun run(environment);
    struct PageCase {
        int index;
        std::vector<std::pair<int, std::wstring>> labels;
    };
    const PageCase pages[] = {
        {0, {{IDC_PAGE_TITLE, L"演示程序"}, {IDC_PAGE_BODY, L"欢迎使用 & 安装"}}},
        {1, {{IDC_PAGE_TITLE, L"演示程序"}}},
        {2, {{IDC_PAGE_TITLE, L"演示程序"}, {IDC_PAGE_BODY, L"安装前需要先配置以下环境"}}},
    };
    for (const PageCase& page : pages) {
        SCOPED_TRACE(testing::Message() << "page " << page.index + 1);
        if (page.index > 0)
            run.Press(PSBTN_NEXT);
        ASSERT_TRUE(run.WaitForPage(page.index));
        const HWND window = run.PageWindow(page.index);
        ExpectPicture(window, IDC_SIDE_PICTURE);
        for (const auto& [id, name] : page.labels)
            ExpectLabel(window, id, name);
        // Every label of the page answers with what WM_GETTEXT reads back.
        ExpectLabel(window, IDC_PAGE_BODY, WindowText(GetDlgItem(window, IDC_PAGE_BODY)));
    }
    // A control the wizard leaves to the system is not given our object: the system's own
    // answer (none under Wine) stands.
    const HWND radio = GetDlgItem(run.PageWindow(2), IDC_NET20);
    const Accessible button = AskWindow(radio);
    EXPECT_TRUE(FAILED(button.found) || button.role != ROLE_SYSTEM_STATICTEXT);
}

TEST(AccessibilityTest, InitializationAnimationAndWaitMessage) {
    ComThread com;
    {
        WizardEnvironment environment;
        test_support::RefusingPort refused;
        environment.context.serverList = {L"127.0.0.1:" + std::to_wstring(refused.Port())};
        CDownloadManager downloads{ProxyRouter::Instance()};
        CInitDlg dialog(environment.context, downloads);
        std::atomic<DWORD> threadId{0};
        std::thread ui([&] {
            // The installer's user-interface thread has OLE.
            const bool ole = SUCCEEDED(OleInitialize(nullptr));
            threadId.store(GetCurrentThreadId());
            dialog.DoModal();
            if (ole)
                OleUninitialize();
        });
        HWND window = nullptr;
        ASSERT_TRUE(WaitFor([&] {
            window = threadId.load() ? FindThreadDialog(threadId.load()) : nullptr;
            return window != nullptr;
        }));
        ExpectPicture(window, IDC_INIT_ANIMATION);
        PostMessageW(window, WM_COMMAND, IDCANCEL, 0);
        ui.join();
    }

    // The wait dialog's message, on the dialog's own thread.
    WizardEnvironment environment;
    WizardRun run(environment);
    ASSERT_TRUE(run.AdvanceTo(2));
    CPage3& page = run.Sheet().Page3();
    page.StartWaitDialog();
    ASSERT_TRUE(WaitFor([&] { return page.WaitDialogReady(); }));
    const HWND message = GetDlgItem(page.WaitDialogWindow(), IDC_WAIT_MESSAGE);
    ExpectLabel(page.WaitDialogWindow(), IDC_WAIT_MESSAGE, WindowText(message));
    // The plain text, without its markup.
    EXPECT_EQ(AskWindow(message).name.rfind(L"后台正在安装程序，请稍候", 0), 0u);
    page.EndWaitDialog();
}

// The WinEvents of this process, as an out-of-context hook receives them on this thread.
struct SeenEvent {
    DWORD event;
    HWND window;
    LONG object;
    LONG child;
};
std::mutex gSeenLock;
std::vector<SeenEvent> gSeen;

void CALLBACK RecordEvent(HWINEVENTHOOK, DWORD event, HWND window, LONG object, LONG child, DWORD,
                          DWORD) {
    std::lock_guard<std::mutex> guard(gSeenLock);
    gSeen.push_back({event, window, object, child});
}

TEST(AccessibilityTest, ADownloadIsToldAtMostAboutOnceASecond) {
    ComThread com;
    WizardEnvironment environment;
    // Twenty blocks from a mirror that answers each request after a second: the download
    // lasts some seconds however fast the machine is, and its percentage moves many times.
    const std::string content(20 * 131072, 's');
    environment.fake.AddPackage("slow.dat", content);
    environment.fake.mirror.Handle("/slow.dat",
                                   [content](const httplib::Request&, httplib::Response& response) {
                                       Sleep(1000);
                                       response.set_content(content, "application/octet-stream");
                                   });
    WizardRun run(environment);
    ASSERT_TRUE(run.AdvanceTo(2));
    const HWND page3 = run.PageWindow(2);
    const HWND status = GetDlgItem(page3, IDC_STATUS_LINE);
    const HWND list = GetDlgItem(page3, IDC_PACKAGE_LIST);
    const bool barSpeaks = platform::SystemReportsValue(GetDlgItem(page3, IDC_PROGRESS));

    {
        std::lock_guard<std::mutex> guard(gSeenLock);
        gSeen.clear();
    }
    const HWINEVENTHOOK hook =
        SetWinEventHook(EVENT_OBJECT_NAMECHANGE, EVENT_OBJECT_VALUECHANGE, nullptr, RecordEvent,
                        GetCurrentProcessId(), 0, WINEVENT_OUTOFCONTEXT);
    ASSERT_NE(hook, nullptr);
    const ULONGLONG start = GetTickCount64();
    run.Press(PSBTN_NEXT);
    // The status line as a screen reader reads it while the download runs.
    std::wstring heardWhileRunning;
    const bool heard = WaitFor([&] {
        const std::wstring name = AskWindow(status).name;
        if (name.find(L"%") != std::wstring::npos && name != L"下载进度 100%")
            heardWhileRunning = name;
        return !heardWhileRunning.empty() || run.CurrentPage() == 3;
    });
    ASSERT_TRUE(run.WaitForPage(3));
    const ULONGLONG seconds = (GetTickCount64() - start) / 1000;
    WaitFor([] { return false; }, 500);  // the hook's last events reach this thread
    UnhookWinEvent(hook);

    int statusNames = 0;
    int rowValues = 0;
    {
        std::lock_guard<std::mutex> guard(gSeenLock);
        for (const SeenEvent& seen : gSeen) {
            if (seen.event == EVENT_OBJECT_NAMECHANGE && seen.window == status &&
                seen.object == OBJID_CLIENT && seen.child == CHILDID_SELF)
                ++statusNames;
            if (seen.event == EVENT_OBJECT_VALUECHANGE && seen.window == list &&
                seen.object == OBJID_CLIENT) {
                EXPECT_EQ(seen.child, 1);  // the one package's row
                ++rowValues;
            }
        }
    }
    SCOPED_TRACE(testing::Message() << seconds << " s, " << statusNames << " status names, "
                                    << rowValues << " row values");
    ASSERT_GE(seconds, 2u);
    // The row is told as it moves, never more than once a second (a generous bound: the
    // page's clock and this one start apart).
    EXPECT_GE(rowValues, 1);
    EXPECT_LE(static_cast<ULONGLONG>(rowValues), seconds + 2);
    // Page 4's labels and picture.
    const HWND page4 = run.PageWindow(3);
    ExpectPicture(page4, IDC_SIDE_PICTURE);
    ExpectLabel(page4, IDC_PAGE_BODY, L"安装完成");
    ExpectLabel(page4, IDC_FINISH_TIP, L"\r\n请双击打开");

    if (barSpeaks) {
        // The system's bar tells its value; the status line stays out of the download.
        EXPECT_EQ(statusNames, 0);
        return;
    }
    // Without the system's bar, the status line carries the percentage: told at the start
    // and again as blocks arrive a second later, at most once a second.
    EXPECT_TRUE(heard);
    EXPECT_EQ(heardWhileRunning.rfind(L"下载进度 ", 0), 0u) << heardWhileRunning.size();
    EXPECT_GE(statusNames, 2);
    EXPECT_LE(static_cast<ULONGLONG>(statusNames), seconds + 2);
    // The last percentage stays in the hidden line.
    const Accessible last = AskWindow(status);
    EXPECT_EQ(last.name, L"下载进度 100%");
    EXPECT_EQ(last.role, ROLE_SYSTEM_STATICTEXT);
    EXPECT_NE(last.state & STATE_SYSTEM_INVISIBLE, 0);
}

}  // namespace
