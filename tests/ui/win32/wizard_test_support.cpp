/*
 * Provides the harness for the wizard UI tests. WizardEnvironment points a wizard context at
 * FakeService, whose handlers answer the installer's /inst/ actions and serve a package plan and
 * mirror files. WizardRun runs CMainSheet modally on its own OLE thread and drives it from the
 * test thread with posted property-sheet messages. On that thread a MessageBoxAnswerer CBT hook
 * records each message box and clicks a fixed answer. WaitFor polls a condition while pumping the
 * caller's messages, and OnWizardThread runs a callback synchronously on the wizard thread through
 * a hidden message-only window.
 */
#include "wizard_test_support.h"

#include <ole2.h>

#include "app/path_ops.h"
#include "platform/text_codec.h"

namespace wizard_test {

namespace {

// The hook is a static function with no per-hook data, so it reaches its answerer through this
// pointer; the latest Install wins.
MessageBoxAnswerer* activeAnswerer = nullptr;

// This is the id of a standard message box's text control; a #32770 window without it is not
// treated as a message box.
constexpr int kMessageBoxTextId = 0xFFFF;
// A private message whose lParam points at a std::function to call on the receiving window's
// thread.
constexpr UINT kRunAction = WM_APP + 40;

LRESULT CALLBACK ActionWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == kRunAction) {
        (*reinterpret_cast<const std::function<void()>*>(lParam))();
        return 0;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

HWND CreateActionWindow() {
    static const wchar_t* const kClass = L"WizardTestActions";
    WNDCLASSW windowClass = {};
    windowClass.lpfnWndProc = &ActionWindowProc;
    windowClass.hInstance = GetModuleHandleW(nullptr);
    windowClass.lpszClassName = kClass;
    // Registration fails harmlessly after the first run, because the class from the earlier
    // registration is still there.
    RegisterClassW(&windowClass);
    // A message-only window is never shown; it exists only to receive kRunAction on the thread
    // that creates it.
    return CreateWindowW(kClass, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

// Holds the window while a wizard thread runs and null otherwise; the test thread reads it.
std::atomic<HWND> wizardActionWindow{nullptr};

}  // namespace

// Checks the condition every 20 ms until it holds or the limit passes. Between checks it
// dispatches this thread's messages, so windows owned by the caller, and messages sent to them
// from other threads, are served while it waits.
bool WaitFor(const std::function<bool()>& condition, unsigned limitMilliseconds) {
    const ULONGLONG end = GetTickCount64() + limitMilliseconds;
    while (!condition()) {
        if (GetTickCount64() > end)
            return false;
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
        Sleep(20);
    }
    return true;
}

// Returns the first visible #32770 top-level window of the thread, or null if there is none.
HWND FindThreadDialog(DWORD threadId) {
    HWND found = nullptr;
    EnumThreadWindows(
        threadId,
        [](HWND window, LPARAM data) {
            wchar_t className[32] = {};
            GetClassNameW(window, className, 32);
            if (std::wstring(className) == L"#32770" && IsWindowVisible(window)) {
                *reinterpret_cast<HWND*>(data) = window;
                // Returning FALSE stops the enumeration at the first match.
                return FALSE;
            }
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

std::wstring WindowText(HWND window) {
    const int length = GetWindowTextLengthW(window);
    // The extra character is room for the terminating null. Resizing to the copied count drops it,
    // and a failed copy yields an empty string.
    std::wstring text(static_cast<size_t>(length) + 1, L'\0');
    const int copied = GetWindowTextW(window, text.data(), length + 1);
    text.resize(copied > 0 ? static_cast<size_t>(copied) : 0);
    return text;
}

MessageBoxAnswerer::~MessageBoxAnswerer() {
    if (hook_ != nullptr)
        UnhookWindowsHookEx(hook_);
    // The global pointer is cleared only if it still points here, so a newer answerer stays
    // installed.
    if (activeAnswerer == this)
        activeAnswerer = nullptr;
}

void MessageBoxAnswerer::Install(DWORD threadId, int answer) {
    answer_.store(answer);
    activeAnswerer = this;
    // The hook is set last, so it cannot fire before the answer and the pointer are in place.
    hook_ = SetWindowsHookExW(WH_CBT, &MessageBoxAnswerer::Hook, nullptr, threadId);
}

LRESULT CALLBACK MessageBoxAnswerer::Hook(int code, WPARAM wParam, LPARAM lParam) {
    MessageBoxAnswerer* self = activeAnswerer;
    // HCBT_ACTIVATE comes when the box is about to be activated, after its controls exist, so its
    // text can be read.
    if (code == HCBT_ACTIVATE && self != nullptr) {
        const HWND box = reinterpret_cast<HWND>(wParam);
        wchar_t className[32] = {};
        GetClassNameW(box, className, 32);
        const HWND textItem = GetDlgItem(box, kMessageBoxTextId);
        if (std::wstring(className) == L"#32770" && textItem != nullptr) {
            {
                std::lock_guard<std::mutex> guard(self->lock_);
                self->texts_.push_back(WindowText(textItem));
                self->captions_.push_back(WindowText(box));
            }
            // The click is posted rather than sent because the hook runs inside the activation.
            // The box handles it from its own loop as a press of that button id, for example
            // IDYES.
            PostMessageW(box, WM_COMMAND, MAKEWPARAM(self->answer_.load(), BN_CLICKED), 0);
        }
    }
    return CallNextHookEx(nullptr, code, wParam, lParam);
}

std::vector<std::wstring> MessageBoxAnswerer::Texts() const {
    std::lock_guard<std::mutex> guard(lock_);
    return texts_;
}

std::vector<std::wstring> MessageBoxAnswerer::Captions() const {
    std::lock_guard<std::mutex> guard(lock_);
    return captions_;
}

size_t MessageBoxAnswerer::Count() const {
    std::lock_guard<std::mutex> guard(lock_);
    return texts_.size();
}

FakeService::FakeService() {
    service.Handle("/inst/", [this](const httplib::Request& request, httplib::Response& response) {
        const std::string action = request.get_param_value("action");
        std::string body = "ER unknown action";
        // The server list sends downloads to the mirror, over HTTP only.
        if (action == "downserverlist")
            body = "OK[{'ip':'" + mirror.HostPort() + "','http':'Y','ftp':'N'}]";
        else if (action == "firstpage")
            body =
                "OK[{'title':'演示程序','titlecolor':'#003366','titlesize':'5',"
                "'bodytext':'欢迎使用','ver':'1.0','copyright':'/doc/agree.txt',"
                "'leftjpg':'/doc/left.bmp','needsize':'1'}]";
        else if (action == "getftp")
            body = "OK[{'username':'user','Password':''}]";
        else if (action == "getver")
            body = "OK[{'ver':'1.0'}]";
        else if (action == "needdown")
            body = "OK" + PlanJson();
        else if (action == "createicon" || action == "setupok" || action == "ftpok" ||
                 action == "appfilesnot" || action == "appexe")
            body = "OK[]";
        // Any other action gets "ER unknown action".
        response.set_content(body, "text/plain");
    });
    mirror.Handle("//doc/agree.txt", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("第一条\n第二条\n", "application/octet-stream");
    });
}

void FakeService::AddPackage(const std::string& name, const std::string& content) {
    {
        std::lock_guard<std::mutex> guard(lock_);
        // The lock guards `packages_`, which PlanJson reads while requests are being handled.
        packages_.emplace_back(name, content);
    }
    // The content is captured by value, so the handler keeps its own copy.
    mirror.Handle("/" + name, [content](const httplib::Request&, httplib::Response& response) {
        response.set_content(content, "application/octet-stream");
    });
}

std::string FakeService::PlanJson() const {
    std::lock_guard<std::mutex> guard(lock_);
    std::string json = "[";
    for (const auto& [name, content] : packages_) {
        // A comma is added only once something follows the opening bracket.
        if (json.size() > 1)
            json += ",";
        json += "{'filename':'" + name + "','downfilename':'/" + name + "','filesize':'" +
                std::to_string((content.size() + 1023) / 1024) +
                "','ver':'2.5','rarpath':'','haveexistsdown':'Y'}";
    }
    return json + "]";
}

std::vector<std::string> FakeService::Actions() const {
    std::vector<std::string> actions;
    for (const auto& target : service.Targets()) {
        const size_t at = target.find("action=");
        if (at != std::string::npos)
            actions.push_back(target.substr(at + 7, target.find('&', at) - at - 7));
    }
    return actions;
}

WizardEnvironment::WizardEnvironment()
    : context(ProxyRouter::Instance(), {}, temp / L"Install.log") {
    context.serverList = {fake.service.WideHostPort()};
    downloads.serverHosts = {fake.mirror.WideHostPort()};
    downloads.serverHttp = {L"Y"};
    downloads.serverFtp = {L"N"};
    context.config[L"title"] = L"演示程序";
    context.config[L"titlefont"] = L"华文中宋";
    context.config[L"needsize"] = L"1";
    context.config[L"setuppath"] = temp / L"app";
    context.SetParam(L"DownloadPath", temp / L"downloads");
}

WizardRun::WizardRun(WizardEnvironment& environment, int messageBoxAnswer)
    : sheet_(std::make_unique<CMainSheet>(environment.context, environment.downloads)),
      answer_(messageBoxAnswer) {
    // This is set before the wizard thread starts, so the page never sees another value.
    sheet_->Page3().settleMilliseconds = 0;
    thread_ = std::thread([this] { ThreadMain(); });
    // The frame exists once the first page is on screen.
    WaitFor([this] { return sheet_->Handle() != nullptr || closed_.load(); });
    frame_.store(sheet_->Handle());
}

WizardRun::~WizardRun() {
    // A still-open wizard is confirmed with IDYES and cancelled, so the modal loop ends before the
    // join.
    if (!closed_.load()) {
        boxes_.SetAnswer(IDYES);
        Press(PSBTN_CANCEL);
        WaitForClosed();
    }
    if (thread_.joinable())
        thread_.join();
}

void WizardRun::ThreadMain() {
    // The wizard's thread has OLE, as the installer's user-interface thread has: the
    // picture controls decode through COM.
    const bool oleStarted = SUCCEEDED(OleInitialize(nullptr));
    threadId_.store(GetCurrentThreadId());
    // The hook goes in before DoModal, so boxes raised on the first page are answered as well.
    boxes_.Install(GetCurrentThreadId(), answer_);
    const HWND actionWindow = CreateActionWindow();
    wizardActionWindow.store(actionWindow);
    sheet_->DoModal();
    // `closed_` is set before the frame is cleared; CurrentPage checks both, so it never reports a
    // page of a closed sheet.
    closed_.store(true);
    frame_.store(nullptr);
    wizardActionWindow.store(nullptr);
    DestroyWindow(actionWindow);
    if (oleStarted)
        OleUninitialize();
}

int WizardRun::CurrentPage() const {
    const HWND frame = frame_.load();
    if (frame == nullptr || closed_.load())
        return -1;
    const HWND page = reinterpret_cast<HWND>(SendMessageW(frame, PSM_GETCURRENTPAGEHWND, 0, 0));
    // Maps the current page's window to its index from 0 to 3, or -1 if it is none of those.
    for (int index = 0; index < 4; ++index)
        if (page != nullptr && page == PageWindow(index))
            return index;
    return -1;
}

HWND WizardRun::PageWindow(int index) const {
    const HWND frame = frame_.load();
    return frame == nullptr
               ? nullptr
               : reinterpret_cast<HWND>(SendMessageW(frame, PSM_INDEXTOHWND, index, 0));
}

bool WizardRun::WaitForPage(int index) {
    return WaitFor([&] { return CurrentPage() == index; });
}

// For index 2 this waits for page 0, presses Next, waits for 1, presses Next and waits for 2,
// failing at the first wait that times out.
bool WizardRun::AdvanceTo(int index) {
    if (!WaitForPage(0))
        return false;
    for (int page = 1; page <= index; ++page) {
        Press(PSBTN_NEXT);
        if (!WaitForPage(page))
            return false;
    }
    return true;
}

bool WizardRun::WaitForClosed() {
    return WaitFor([&] { return closed_.load(); });
}

void WizardRun::Press(int button) {
    const HWND frame = frame_.load();
    if (frame != nullptr)
        PostMessageW(frame, PSM_PRESSBUTTON, button, 0);
}

HWND WizardRun::Focus() const {
    GUITHREADINFO info = {};
    info.cbSize = sizeof(info);
    return GetGUIThreadInfo(threadId_.load(), &info) ? info.hwndFocus : nullptr;
}

void WizardRun::PressKey(WPARAM key) {
    const HWND focus = Focus();
    // The lParam values give a repeat count of 1; 0xC0000001 also sets the previous-state and
    // transition bits that a key release carries.
    PostMessageW(focus, WM_KEYDOWN, key, 1);
    PostMessageW(focus, WM_KEYUP, key, 0xC0000001);
}

bool WizardRun::ButtonEnabled(int id) const {
    return IsWindowEnabled(GetDlgItem(frame_.load(), id)) != FALSE;
}

bool WizardRun::ButtonVisible(int id) const {
    return IsWindowVisible(GetDlgItem(frame_.load(), id)) != FALSE;
}

void WizardRun::OnWizardThread(const std::function<void()>& action) {
    const HWND window = wizardActionWindow.load();
    // SendMessageW to another thread's window waits until the action has run on the wizard thread.
    // When no wizard thread is running, nothing runs.
    if (window != nullptr)
        SendMessageW(window, kRunAction, 0, reinterpret_cast<LPARAM>(&action));
}

}  // namespace wizard_test
