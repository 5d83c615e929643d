#pragma once
// The front-end of an installer started as end users start it: the initialization dialog,
// then the wizard; messages in message boxes captioned with the application's name.
#include <memory>

#include "app/exit_codes.h"
#include "app/front_end.h"

class CDownloadManager;
class CMainSheet;

class WizardFrontEnd : public IStartupFrontEnd {
  public:
    // Passive: the wizard goes on by itself and asks nothing; its messages go to the log.
    WizardFrontEnd(CDownloadManager& downloads, bool passive);
    ~WizardFrontEnd() override;

    bool RunInitialization(CInstallContext& context) override;
    void RunWizard(CInstallContext& context) override;
    void ShowMessage(CInstallContext& context, const std::wstring& text) override;

    // The process exit code, the console front-end's for the same outcome.
    int ExitCode() const { return exitCode_; }

  private:
    CDownloadManager& downloads_;
    int exitCode_ = kExitInitializationFailed;
    bool oleStarted_ = false;
    bool passive_ = false;
};
