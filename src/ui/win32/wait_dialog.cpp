/*
 * Runs the wait dialog on a thread of its own. Start creates a self-deleting CWaitThread, and its
 * Run creates the modeless dialog, publishes the window through dialogWindow_ and pumps messages
 * until WM_QUIT. TakeDown, called from another thread, hides the window, sets closing_ and posts
 * WM_QUIT; the thread then destroys the dialog and deletes itself. The dialog moves its bar and
 * its elapsed-seconds text on once a second.
 */
#include "ui/win32/wait_dialog.h"

#include <objbase.h>

#include "ui/page_texts.h"
#include "ui/res/wizard_ids.h"

CWaitDlg::CWaitDlg() : ModelessDialog(IDD_WAIT_DIALOG) {}

BOOL CWaitDlg::OnInitDialog() {
    controls_.SetMarkup(window_, IDC_WAIT_MESSAGE, WaitMessageMarkup(), true);
    const HWND bar = Item(IDC_WAIT_BAR);
    SendMessageW(bar, PBM_SETSTEP, 1, 0);
    SendMessageW(bar, PBM_SETRANGE32, 0, kBarRange);
    barPosition_ = 0;
    elapsedSeconds_ = 0;
    // At one step a second over a range of 300, the bar is full after 300 seconds.
    SetTimer(window_, kSecondTimer, 1000, nullptr);
    return FALSE;
}

void CWaitDlg::OnTimer(UINT_PTR id) {
    if (id != kSecondTimer)
        return;
    ++barPosition_;
    SendMessageW(Item(IDC_WAIT_BAR), PBM_SETPOS, barPosition_, 0);
    ++elapsedSeconds_;
    controls_.SetMarkup(window_, IDC_WAIT_MESSAGE, WaitMessageMarkup(elapsedSeconds_), true);
}

CWaitThread* CWaitThread::Start() {
    auto* thread = new CWaitThread;
    const HANDLE handle =
        CreateThread(nullptr, 0, &CWaitThread::ThreadProc, thread, 0, &thread->threadId_);
    if (handle == nullptr) {
        delete thread;
        return nullptr;
    }
    // The handle is closed at once because nobody joins the thread, which deletes its own object
    // when Run returns.
    CloseHandle(handle);
    return thread;
}

DWORD WINAPI CWaitThread::ThreadProc(void* self) {
    auto* thread = static_cast<CWaitThread*>(self);
    thread->Run();
    delete thread;
    return 0;
}

void CWaitThread::Run() {
    // The dialog's label hands screen readers a COM object, which needs the thread's apartment.
    const bool comStarted = SUCCEEDED(CoInitialize(nullptr));
    if (dialog_.Create(nullptr))
        dialogWindow_.store(dialog_.Handle());
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        // Once closing, nothing but the quit message is dispatched.
        if (closing_.load() != 0)
            continue;
        if (!IsDialogMessageW(dialog_.Handle(), &message)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    // Cleared before Destroy, so other threads stop getting a window that is about to be
    // destroyed.
    dialogWindow_.store(nullptr);
    dialog_.Destroy();
    if (comStarted)
        CoUninitialize();
}

void CWaitThread::TakeDown() {
    const HWND window = dialogWindow_.load();
    if (window != nullptr)
        ShowWindow(window, SW_HIDE);
    closing_.store(1);
    // A thread that has only just started may not have its message queue yet.
    const DWORD threadId = threadId_;
    for (int attempt = 0; attempt < 500; ++attempt) {
        // With 500 tries 10 ms apart, the post is retried for about five seconds before TakeDown
        // gives up.
        if (PostThreadMessageW(threadId, WM_QUIT, 0, 0))
            return;
        Sleep(10);
    }
}
