/*
 * Lets the user choose the install and download directories. A command-line value fills a box when
 * it is given and not empty. Otherwise the install box gets a folder proposed under Program Files,
 * and the download box gets the DownloadPath parameter. The browse buttons replace a box with a
 * chosen folder. Next hands both boxes to CheckDirectories, writes its directories back and stays
 * on the page when the check fails.
 */
#include "ui/win32/page2.h"

#include <shlobj.h>

#include "platform/shell_folders.h"
#include "ui/page_texts.h"
#include "ui/path_page_logic.h"
#include "ui/res/wizard_ids.h"

CPage2::CPage2(CInstallContext& context) : CWizardPage(IDD_PAGE2, context) {}

BOOL CPage2::OnInitDialog() {
    controls_.ShowSidePicture(window_, context_.GetParam(L"leftjpg_path"));
    controls_.SetMarkup(window_, IDC_PAGE_TITLE, TitleMarkup(context_));
    controls_.SetMarkup(window_, IDC_PAGE_BODY, L"安装前需要先配置以下运行环境");
    std::wstring programsFolder;
    platform::GetSpecialFolderPath(platform::SpecialFolder::ProgramFiles, programsFolder, false);
    // The directories of the command line, else the proposals.
    const auto params = context_.Params();
    const auto given = [&](const wchar_t* key, const std::wstring& proposal) {
        const auto it = params.find(key);
        // A key given with an empty value falls back to the proposal, just as a missing key does.
        return it == params.end() || it->second.empty() ? proposal : it->second;
    };
    SetItemText(IDC_INSTALL_DIR,
                given(L"installdir", ProposeInstallDirectory(context_, programsFolder)));
    SetItemText(IDC_DOWNLOAD_DIR, given(L"downloaddir", context_.GetParam(L"DownloadPath")));
    return TRUE;
}

bool CPage2::OnSetActive() {
    PostWizardButtons(kWizardBackNext);
    PressInPassiveRun(PSBTN_NEXT);
    return true;
}

bool CPage2::OnCommand(int id, int code) {
    if (code != BN_CLICKED)
        return false;
    if (id == IDC_BROWSE_INSTALL) {
        ChooseFolder(IDC_INSTALL_DIR);
        return true;
    }
    if (id == IDC_BROWSE_DOWNLOAD) {
        ChooseFolder(IDC_DOWNLOAD_DIR);
        return true;
    }
    return false;
}

void CPage2::ChooseFolder(int boxId) {
    BROWSEINFOW info = {};
    info.hwndOwner = window_;
    info.lpszTitle = L"选择一个目录";
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_NEWDIALOGSTYLE;
    PIDLIST_ABSOLUTE chosen = SHBrowseForFolderW(&info);
    // A cancelled folder dialog returns null, and the box keeps its text.
    if (chosen == nullptr)
        return;
    wchar_t path[MAX_PATH] = {};
    if (SHGetPathFromIDListW(chosen, path))
        SetItemText(boxId, path);
    // The shell allocates the item list, and it is freed whether or not a path could be read from
    // it.
    CoTaskMemFree(chosen);
}

LRESULT CPage2::OnWizardNext() {
    const DirectoryCheckResult result =
        CheckDirectories(context_, ItemText(IDC_INSTALL_DIR), ItemText(IDC_DOWNLOAD_DIR));
    // Both boxes take the directories the check returned, even when it fails, so the user sees and
    // corrects what the check made of them.
    SetItemText(IDC_INSTALL_DIR, result.installDirectory);
    SetItemText(IDC_DOWNLOAD_DIR, result.downloadDirectory);
    if (result.ok)
        return 0;
    ShowMessage(result.message);
    return -1;
}
