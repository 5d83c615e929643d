/*
 * Page helpers that switch on the ui parameter: in a passive run prompts become log lines and
 * posted button presses, otherwise message boxes owned by the page's window.
 */
#include "ui/win32/wizard_page.h"

#include <shellapi.h>

bool CWizardPage::ConfirmCancel() const {
    if (Passive())
        return true;
    return win32::ShowAppMessage(window_, L"安装正在进行，是否退出安装？", MB_YESNO) == IDYES;
}

int CWizardPage::ShowMessage(const std::wstring& text) const {
    if (!Passive())
        return win32::ShowAppMessage(window_, text, MB_OK);
    context_.LogText(text);
    // Any message ends a passive run, because Cancel is posted to the sheet.
    PressInPassiveRun(PSBTN_CANCEL);
    return IDOK;
}

bool CWizardPage::Passive() const {
    return RunModeOf(context_.GetParam(L"ui")) == RunMode::Passive;
}

void CWizardPage::PressInPassiveRun(int button) const {
    if (Passive())
        PostMessageW(Sheet(), PSM_PRESSBUTTON, static_cast<WPARAM>(button), 0);
}

void CWizardPage::OpenInstallLog() const {
    ShellExecuteW(window_, L"open", context_.logPath.c_str(), nullptr, nullptr, SW_SHOWMAXIMIZED);
}
