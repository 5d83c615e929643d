/*
 * Drives the install page. It fills a package list from the plan and lets the user pick a runtime
 * generation. On the first Next it hands the plan to an InstallEngine, whose IInstallEvents
 * callbacks update the list, log box, progress bar, status line, timers, wizard buttons and wait
 * dialog. Callbacks from another thread reach the controls through OnPageThread, which sends
 * WM_RUN_ON_PAGE and blocks until the action has run; pageWindow_ is cleared in OnDestroy, so
 * later callbacks do nothing. Button changes and the final Next are posted rather than sent, and
 * runEnded_ and outcome_ tell ExitCode how the run ended.
 */
#include "ui/win32/page3.h"

#include "app/text_format.h"
#include "download/download_manager.h"
#include "install/install_engine.h"
#include "install/package_plan.h"
#include "platform/text_codec.h"
#include "platform/win32/accessibility_events.h"
#include "platform/win32/window_dpi.h"
#include "service/common.h"
#include "ui/bounded_poll.h"
#include "ui/page_texts.h"
#include "ui/res/wizard_ids.h"
#include "ui/run_exit_code.h"
#include "ui/win32/main_sheet.h"
#include "ui/win32/wait_dialog.h"

namespace {

// Runs a function handed over by another thread on the page's thread.
constexpr UINT WM_RUN_ON_PAGE = WM_APP + 2;

// Each entry is the width of one list column, in pixels at 96 DPI, in the order of
// kPackageFieldCaptions. FillRows writes column 0 with the file name, column 1 with the size and
// column 6 with the version.
constexpr int kColumnWidths[kPackageFieldCount] = {120, 60, 55, 80, 55, 55, 120};

}  // namespace

CPage3::CPage3(CInstallContext& context, CDownloadManager& downloads)
    : CWizardPage(IDD_PAGE3, context), downloads_(downloads) {}

// Takes down a wait dialog thread that is still running, so that its message loop ends even when
// the page goes away in the middle of a setup program.
CPage3::~CPage3() {
    EndWaitDialog();
}

BOOL CPage3::OnInitDialog() {
    // This is published first so that engine callbacks can reach the page from here on; OnDestroy
    // clears it again.
    pageWindow_.store(window_);
    statusLine_.SetControl(Item(IDC_STATUS_LINE));
    statusAccessible_.Attach(Item(IDC_STATUS_LINE));
    controls_.ShowSidePicture(window_, context_.GetParam(L"leftjpg_path"));
    controls_.SetMarkup(window_, IDC_PAGE_TITLE, TitleMarkup(context_));
    controls_.SetMarkup(window_, IDC_PAGE_BODY, L"安装前需要先配置以下环境");

    const HWND list = Item(IDC_PACKAGE_LIST);
    // The widths are for 96 dots per inch; larger scalings widen the columns alike.
    const int dpi = win32::WindowDpi(window_);
    // The mask in wParam limits the change to grid lines and full-row selection, so any other
    // extended styles stay as they are.
    SendMessageW(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT,
                 LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT);
    for (int column = 0; column < kPackageFieldCount; ++column) {
        LVCOLUMNW info = {};
        info.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
        info.pszText = const_cast<wchar_t*>(kPackageFieldCaptions[column]);
        info.cx = win32::ScaleToDpi(kColumnWidths[column], dpi);
        info.iSubItem = column;
        SendMessageW(list, LVM_INSERTCOLUMNW, column, reinterpret_cast<LPARAM>(&info));
    }

    const HWND bar = Item(IDC_PROGRESS);
    SendMessageW(bar, PBM_SETSTEP, 1, 0);
    // The bar runs from 0 to 10000, and Tick writes totals_.position into it directly, so the
    // engine's position has to use the same scale.
    SendMessageW(bar, PBM_SETRANGE32, 0, 10000);

    SetChecked(IDC_NET_DEFAULT, true);
    std::wstring error;
    // An empty netver asks for the default plan. If it fails, planUnavailable_ makes ExitCode
    // report kExitPlanUnavailable as long as no run has ended.
    planUnavailable_ = !PreparePlan(context_, L"", Ccommon::GetOsCode(), plan_, error);
    if (planUnavailable_) {
        ShowMessage(error.empty() ? L"读取安装包列表失败" : error);
        return TRUE;
    }
    // The first fill shows versions; later fills after a runtime choice leave the version column
    // out.
    FillRows(true);
    // A passive run takes the runtime generation of the command line, as the unattended
    // front-end does.
    if (Passive()) {
        const std::wstring netver = context_.GetParam(L"netver");
        // For example, netver=4.0 checks IDC_NET40, and any other value keeps the default box and
        // the plan already shown.
        const int chosen = netver == L"2.0" ? IDC_NET20 : netver == L"4.0" ? IDC_NET40 : 0;
        if (chosen != 0) {
            SetChecked(IDC_NET_DEFAULT, false);
            SetChecked(chosen, true);
            // Fetches the plan for the chosen generation, just as a click on that box would.
            OnRuntimeClicked();
        }
    }
    return TRUE;
}

void CPage3::FillRows(bool withVersions) {
    // Every row is deleted first, so rows from an earlier, longer plan never remain.
    ClearList();
    int row = 0;
    for (const PackageEntry& entry : plan_) {
        InsertListRow(row, FieldOf(entry, L"filename"));
        // The other columns stay empty until PackageChanged writes them.
        SetListCell(row, 1, FieldOf(entry, L"filesize"));
        if (withVersions)
            SetListCell(row, 6, FieldOf(entry, L"ver"));
        ++row;
    }
}

bool CPage3::OnSetActive() {
    // Once OnWizardNext has set installState_, the page shows no buttons when it becomes active
    // again, and a passive run presses Next only before the start.
    PostWizardButtons(installState_ == 0 ? kWizardBackNext : kWizardNone);
    if (installState_ == 0)
        PressInPassiveRun(PSBTN_NEXT);
    return true;
}

LRESULT CPage3::OnWizardNext() {
    if (installState_ != 0)
        return 0;  // the worker has registered the installation and moves on
    // The first Next marks the run as started, builds the engine over plan_ and the chosen
    // runtime, and starts it. Returning -1 keeps the sheet here until RunEnded presses Next, and
    // that press then returns 0 through the branch above.
    installState_ = 1;
    engine_ = std::make_unique<InstallEngine>(
        context_, downloads_, *this, plan_,
        ChosenVersionCaption(ChosenRuntime(), Ccommon::GetOsCode()));
    // Copied before StartInstall so that the engine uses the pause value set on the page.
    engine_->settleMilliseconds = settleMilliseconds;
    engine_->StartInstall();
    return -1;
}

bool CPage3::OnQueryCancel() {
    // If the user declines the confirmation, the sheet stays open and the run goes on. If the user
    // confirms, the engine is asked to stop and the wait dialog is taken down; waiting for the
    // worker is left to WaitForRunEnd.
    if (!ConfirmCancel())
        return false;
    if (engine_)
        engine_->Cancel();
    EndWaitDialog();
    return true;
}

void CPage3::OnTimer(UINT_PTR id) {
    if (id == kProgressTimer) {
        Tick();
    } else if (id == kActivityTimer && engine_) {
        // Killing the timer and setting it again starts the next 333 ms interval after AnimateLog
        // has returned.
        KillTimer(window_, kActivityTimer);
        engine_->AnimateLog();
        SetTimer(window_, kActivityTimer, 333, nullptr);
    }
}

void CPage3::Tick() {
    // Without an engine the totals are not updated, and the controls simply get the same figures
    // again.
    if (engine_)
        engine_->TickProgress(totals_);
    SetItemText(IDC_TOTAL_SIZE, totals_.totalSize);
    SetItemText(IDC_TOTAL_TIME, totals_.totalTime);
    SetItemText(IDC_REMAINING, totals_.remaining);
    SendMessageW(Item(IDC_PROGRESS), PBM_SETPOS, totals_.position, 0);
    // This only marks a change. The new text is written by AnnounceChanges when the throttle
    // allows it, so the check repeats on every tick until then.
    if (percentInStatusLine_ && DownloadStatusText(totals_.position) != shownStatus_)
        statusChanges_.Changed();
    AnnounceChanges();
}

// A screen reader hears the status line and the row that moved at most once a second; the
// percentage in the status line changes only as often, since every new text of an edit
// control is an event of its own.
void CPage3::AnnounceChanges() {
    // The status text is rewritten only inside this branch, so between announcements shownStatus_
    // can lag behind totals_.position.
    if (statusChanges_.TakeDue()) {
        if (percentInStatusLine_)
            SetStatusText(DownloadStatusText(totals_.position));
        platform::RaiseNameChange(Item(IDC_STATUS_LINE));
    }
    if (rowChanges_.TakeDue())
        platform::RaiseRowValueChange(Item(IDC_PACKAGE_LIST), changedRow_);
}

void CPage3::SetStatusText(const std::wstring& text) {
    SetItemText(IDC_STATUS_LINE, text);
    shownStatus_ = text;
}

void CPage3::ShowStatus(const std::wstring& text) {
    ShowWindow(Item(IDC_STATUS_LINE), SW_SHOW);
    // An unchanged text is neither rewritten nor announced, although the line is still made
    // visible.
    if (text == shownStatus_)
        return;
    SetStatusText(text);
    statusChanges_.Changed();
    AnnounceChanges();
}

bool CPage3::OnCommand(int id, int code) {
    if (code != BN_CLICKED)
        return false;
    switch (id) {
        case IDC_NET20:
        case IDC_NET40:
            OnRuntimeClicked();
            return true;
        case IDC_OPEN_LOG:
            OpenInstallLog();
            return true;
        default:
            return false;
    }
}

void CPage3::OnRuntimeClicked() {
    std::wstring netver;
    if (IsChecked(IDC_NET20))
        netver = L"2.0";
    else if (IsChecked(IDC_NET40))
        netver = L"4.0";
    else
        return;
    std::wstring error;
    if (FetchPlan(context_, netver, plan_, error))
        FillRows(false);
}

bool CPage3::OnMessage(UINT message, WPARAM wParam, LPARAM lParam, INT_PTR& result) {
    switch (message) {
        case WM_RUN_ON_PAGE:
            (*reinterpret_cast<const std::function<void()>*>(lParam))();
            result = TRUE;
            return true;
        case WM_INSTALL_LOG: {
            const char* bytes = reinterpret_cast<const char*>(wParam);
            // For example, the 7 bytes "ab\0cdef" become "ab"; without a NUL, find returns npos
            // and substr keeps every byte.
            std::string line =
                bytes == nullptr ? std::string() : std::string(bytes, static_cast<size_t>(lParam));
            line = line.substr(0, line.find('\0'));
            // With an engine the line goes through the engine's log; before a run it goes straight
            // into the log box.
            if (engine_)
                engine_->Log(text::SystemToWide(line));
            else
                AddListLine(text::SystemToWide(line));
            result = 0;
            return true;
        }
        case WM_CTLCOLORSTATIC:
        case WM_CTLCOLOREDIT:
            // The status line's colouring decides whether the colour message was handled and what
            // result it gives.
            return statusLine_.OnControlColour(reinterpret_cast<HDC>(wParam),
                                               reinterpret_cast<HWND>(lParam), result);
        default:
            return false;
    }
}

void CPage3::OnDpiChanged(int dpi) {
    CWizardPage::OnDpiChanged(dpi);
    const HWND list = Item(IDC_PACKAGE_LIST);
    for (int column = 0; column < kPackageFieldCount; ++column)
        SendMessageW(list, LVM_SETCOLUMNWIDTH, column,
                     win32::ScaleToDpi(kColumnWidths[column], dpi));
    // The wait dialog is a window of its own: it is told as the system would tell it, with
    // its rectangle grown alike around its centre. Its thread answers within the bound or
    // the dialog keeps its size.
    const HWND wait = WaitDialogWindow();
    RECT rect{};
    // Without a wait dialog on screen there is nothing more to rescale.
    if (wait == nullptr || !GetWindowRect(wait, &rect))
        return;
    const int old = win32::WindowDpi(wait);
    // For example, a 400 by 200 dialog going from 96 to 144 DPI becomes 600 by 300, centred where
    // the old one was.
    const int width = MulDiv(rect.right - rect.left, dpi, old);
    const int height = MulDiv(rect.bottom - rect.top, dpi, old);
    const POINT centre{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
    RECT suggested{centre.x - width / 2, centre.y - height / 2, centre.x - width / 2 + width,
                   centre.y - height / 2 + height};
    DWORD_PTR ignored = 0;
    // Both halves of wParam carry the new DPI, in the same form the system uses for this message.
    SendMessageTimeoutW(wait, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                        reinterpret_cast<LPARAM>(&suggested), SMTO_ABORTIFHUNG, 2000, &ignored);
}

void CPage3::OnDestroy() {
    // Cleared first, so that OnPageThread, SetWizardButtons and RunEnded stop reaching a window
    // that is being destroyed.
    pageWindow_.store(nullptr);
    KillTimer(window_, kProgressTimer);
    KillTimer(window_, kActivityTimer);
}

void CPage3::OnPageThread(const std::function<void()>& action) {
    const HWND window = pageWindow_.load();
    if (window == nullptr)
        return;
    // From another thread, SendMessageW blocks until the page thread has run the action. That is
    // why the callers' lambdas may capture their locals by reference.
    if (GetWindowThreadProcessId(window, nullptr) == GetCurrentThreadId())
        action();
    else
        SendMessageW(window, WM_RUN_ON_PAGE, 0, reinterpret_cast<LPARAM>(&action));
}

void CPage3::AddListLine(const std::wstring& line) {
    const HWND box = Item(IDC_LOG_LIST);
    const LRESULT index =
        SendMessageW(box, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(line.c_str()));
    // Selecting and at once deselecting scrolls the new line into view.
    SendMessageW(box, LB_SETCURSEL, index, 0);
    SendMessageW(box, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
}

void CPage3::ClearList() {
    SendMessageW(Item(IDC_PACKAGE_LIST), LVM_DELETEALLITEMS, 0, 0);
}

void CPage3::InsertListRow(int row, const std::wstring& fileName) {
    LVITEMW item = {};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = const_cast<wchar_t*>(fileName.c_str());
    SendMessageW(Item(IDC_PACKAGE_LIST), LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
}

void CPage3::SetListCell(int row, int column, const std::wstring& text) {
    LVITEMW item = {};
    item.iSubItem = column;
    item.pszText = const_cast<wchar_t*>(text.c_str());
    SendMessageW(Item(IDC_PACKAGE_LIST), LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

void CPage3::PlanShown(const std::vector<PackageRow>& packages) {
    // Capturing packages by reference works because OnPageThread returns only after the action has
    // run.
    OnPageThread([&] {
        ClearList();
        for (int row = 0; row < static_cast<int>(packages.size()); ++row) {
            InsertListRow(row, packages[row][0]);
            for (int column = 1; column < kPackageFieldCount; ++column) {
                // Empty values are skipped, and those cells of the new row stay blank.
                if (!packages[row][column].empty())
                    SetListCell(row, column, packages[row][column]);
            }
        }
    });
    // The run has begun: no way back, and Next comes when it has ended.
    SetWizardButtons(kWizardNone);
}

void CPage3::PackageChanged(int index, const PackageRow& package) {
    OnPageThread([&] {
        for (int column = 1; column < kPackageFieldCount; ++column)
            SetListCell(index, column, package[column]);
        // Only the latest row is kept, so when several rows change within one throttle period,
        // only the last one is announced.
        changedRow_ = index;
        rowChanges_.Changed();
    });
}

void CPage3::LogLineAdded(const std::wstring& line) {
    OnPageThread([&] { AddListLine(line); });
}

void CPage3::LastLogLineReplaced(const std::wstring& line) {
    OnPageThread([&] {
        const HWND box = Item(IDC_LOG_LIST);
        const LRESULT count = SendMessageW(box, LB_GETCOUNT, 0, 0);
        // On an empty box nothing is deleted, and the line is simply added.
        if (count > 0)
            SendMessageW(box, LB_DELETESTRING, count - 1, 0);
        AddListLine(line);
    });
}

void CPage3::StepBegun(InstallStep step, const std::wstring& name) {
    switch (step) {
        case InstallStep::Download:
            OnPageThread([&] {
                // The 150 ms timer drives Tick until StopTimers kills it at the configuration
                // step.
                SetTimer(window_, kProgressTimer, 150, nullptr);
                // Where the bar cannot tell its value, the status line tells the percentage.
                if (!percentInStatusLine_ && !platform::SystemReportsValue(Item(IDC_PROGRESS))) {
                    percentInStatusLine_ = true;
                    ShowStatus(DownloadStatusText(totals_.position));
                }
            });
            break;
        case InstallStep::Extraction:
            OnPageThread([&] { SetTimer(window_, kActivityTimer, 333, nullptr); });
            break;
        case InstallStep::Setup:
            // This runs on the calling thread, outside OnPageThread: it starts the dialog thread
            // and polls for its window, so that thread waits between polls.
            OpenWaitDialog();
            OnPageThread([&] {
                percentInStatusLine_ = false;
                ShowStatus(SetupStatusText(name, false));
            });
            break;
        case InstallStep::Configuration:
            // Configuration ends the timed part of the run: StopTimers takes a final tick and
            // hides the status line.
            StopTimers();
            break;
        case InstallStep::Registration:
            break;
    }
}

void CPage3::StepEnded(InstallStep step, const std::wstring& name) {
    switch (step) {
        case InstallStep::Extraction:
            OnPageThread([&] { KillTimer(window_, kActivityTimer); });
            break;
        case InstallStep::Setup:
            // The finished text is shown first, and then the wait thread is told to quit.
            OnPageThread([&] { ShowStatus(SetupStatusText(name, true)); });
            EndWaitDialog();
            break;
        case InstallStep::Configuration:
            // Next is posted to the sheet so the calling thread never waits on the page's thread.
            SetWizardButtons(kWizardNext);
            break;
        default:
            break;
    }
}

void CPage3::StopTimers() {
    OnPageThread([&] {
        KillTimer(window_, kProgressTimer);
        // The page keeps the figures of the end of the run, however the last tick fell.
        Tick();
        KillTimer(window_, kActivityTimer);
        percentInStatusLine_ = false;
        ShowWindow(Item(IDC_STATUS_LINE), SW_HIDE);
    });
}

RuntimeChoice CPage3::ChosenRuntime() {
    RuntimeChoice choice = RuntimeChoice::Default;
    // If the page window is gone, the action never runs and Default is returned.
    OnPageThread([&] {
        if (IsChecked(IDC_NET20))
            choice = RuntimeChoice::Net20;
        else if (IsChecked(IDC_NET40))
            choice = RuntimeChoice::Net40;
    });
    return choice;
}

void CPage3::SetWizardButtons(int value) {
    const HWND window = pageWindow_.load();
    // Posted to the property sheet, which is the page's parent; nothing is posted once the page
    // window is gone.
    if (window != nullptr)
        PostMessageW(GetParent(window), PSM_SETWIZBUTTONS, 0, value);
}

void CPage3::RunEnded(RunOutcome outcome) {
    // outcome_ is stored before runEnded_, so a thread that sees runEnded_ as true reads this
    // outcome in ExitCode.
    outcome_.store(outcome);
    runEnded_.store(true);
    const HWND window = pageWindow_.load();
    // Pressing Next runs OnWizardNext again, which now returns 0 and lets the sheet leave this
    // page.
    if (window != nullptr)
        PostMessageW(GetParent(window), PSM_PRESSBUTTON, PSBTN_NEXT, 0);
}

std::vector<std::wstring> CPage3::FailedFiles() const {
    return engine_ ? engine_->FailedFiles() : std::vector<std::wstring>();
}

std::vector<std::wstring> CPage3::DownloadedPackages() const {
    return engine_ ? engine_->DownloadedPackages() : std::vector<std::wstring>();
}

bool CPage3::RunInProgress() const {
    // Before the first Next no run exists, so this is false even though runEnded_ is still false.
    return installState_ != 0 && !runEnded_.load();
}

void CPage3::WaitForRunEnd() {
    // Messages are drained between waits of at most 50 ms; MsgWaitForMultipleObjects with no
    // handles wakes early when input arrives. The engine's own Wait follows once runEnded_ is set.
    while (RunInProgress()) {
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE))
            DispatchMessageW(&message);
        MsgWaitForMultipleObjects(0, nullptr, FALSE, 50, QS_ALLINPUT);
    }
    if (engine_)
        engine_->Wait();
}

int CPage3::ExitCode() const {
    // For example, a plan that loaded and no run gives kExitUserCancelled, while a run that ended
    // maps its outcome through RunExitCode.
    if (runEnded_.load())
        return RunExitCode(outcome_.load());
    return planUnavailable_ ? kExitPlanUnavailable : kExitUserCancelled;
}

// The wait dialog comes from a thread of its own; one that never appears is given up after
// a bounded time, and the program is waited for without it.
void CPage3::OpenWaitDialog() {
    StartWaitDialog();
    // With the default settings the dialog is looked for every 1000 ms, up to 10 times.
    if (PollUntil([this] { return WaitDialogReady(); }, waitDialogPollMilliseconds,
                  waitDialogPollLimit))
        ShowWaitDialog();
    else
        context_.LogText(L"Setup\tThe wait dialog did not appear; waiting without it");
}

void CPage3::StartWaitDialog() {
    std::lock_guard<std::mutex> guard(waitLock_);
    // A start while a thread already exists is ignored, so at most one wait dialog thread belongs
    // to the page.
    if (waitThread_ == nullptr)
        waitThread_ = CWaitThread::Start();
}

bool CPage3::WaitDialogReady() {
    std::lock_guard<std::mutex> guard(waitLock_);
    return waitThread_ != nullptr && waitThread_->Dialog() != nullptr;
}

HWND CPage3::WaitDialogWindow() const {
    std::lock_guard<std::mutex> guard(waitLock_);
    return waitThread_ == nullptr ? nullptr : waitThread_->Dialog();
}

void CPage3::ShowWaitDialog() {
    const HWND dialog = WaitDialogWindow();
    const HWND page = pageWindow_.load();
    // A dialog that exists is centred on the property sheet when the page is still there, and
    // shown either way.
    if (dialog == nullptr)
        return;
    if (page != nullptr)
        CMainSheet::CentreWaitDialog(GetParent(page), dialog);
    ShowWindow(dialog, SW_SHOW);
}

void CPage3::EndWaitDialog() {
    std::lock_guard<std::mutex> guard(waitLock_);
    if (waitThread_ == nullptr)
        return;
    // TakeDown ends the thread, which then deletes the object itself, so the pointer is dropped at
    // once while the lock is held.
    waitThread_->TakeDown();
    waitThread_ = nullptr;
}
