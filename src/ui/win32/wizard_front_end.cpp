#include "ui/win32/wizard_front_end.h"

#include <ole2.h>

#include "app/install_context.h"
#include "download/download_manager.h"
#include "platform/win32/window_dpi.h"
#include "ui/win32/init_dialog.h"
#include "ui/win32/main_sheet.h"

WizardFrontEnd::WizardFrontEnd(CDownloadManager& downloads, bool passive)
    : downloads_(downloads), passive_(passive) {
    // Before any window: the wizard scales itself, monitor by monitor where it can.
    win32::UsePerMonitorDpi();
    INITCOMMONCONTROLSEX classes = {sizeof(classes), 0xFF};
    InitCommonControlsEx(&classes);
    // The folder chooser's new-style dialog and the shell links need OLE on this thread.
    oleStarted_ = SUCCEEDED(OleInitialize(nullptr));
}

WizardFrontEnd::~WizardFrontEnd() {
    if (oleStarted_)
        OleUninitialize();
}

bool WizardFrontEnd::RunInitialization(CInstallContext& context) {
    CInitDlg dialog(context, downloads_);
    if (dialog.DoModal() == IDOK)
        return true;
    // Closed before the sequence could fail: the user stopped it.
    exitCode_ = dialog.SequenceFailed() ? kExitInitializationFailed : kExitUserCancelled;
    return false;
}

void WizardFrontEnd::RunWizard(CInstallContext& context) {
    auto sheet = std::make_unique<CMainSheet>(context, downloads_);
    sheet->DoModal();
    CPage3& page3 = sheet->Page3();
    // After a cancel the run stops promptly; the pages' data stay until it has.
    page3.WaitForRunEnd();
    exitCode_ = page3.ExitCode();
    if (exitCode_ == kExitUserCancelled)
        context.LogText(L"安装已取消");
}

void WizardFrontEnd::ShowMessage(CInstallContext& context, const std::wstring& text) {
    if (passive_)
        context.LogText(text);
    else
        win32::ShowAppMessage(nullptr, text, MB_OK);
}
