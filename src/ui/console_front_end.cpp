/*
 * Runs an unattended install on the console. RunInitialization runs the initialization sequence
 * with this object as its display, RunWizard stands in for the wizard's path and runtime pages
 * using command-line parameters, and RunInstallation builds the plan, runs the install engine to
 * its end and prints the finish texts. On a terminal, Print first erases the progress block drawn
 * by DrawProgress, so log lines stay above a block redrawn in place. In quiet mode nothing reaches
 * stdout, and texts go to the context's log once RunInitialization has set it. Timers started per
 * install step call Tick and the engine's log animation while engine_ is set.
 */
#include "ui/console_front_end.h"

#include "app/command_switches.h"
#include "app/install_context.h"
#include "app/text_format.h"
#include "download/download_manager.h"
#include "install/finish_steps.h"
#include "install/install_engine.h"
#include "install/package_plan.h"
#include "platform/console.h"
#include "platform/shell_folders.h"
#include "platform/text_codec.h"
#include "service/common.h"
#include "ui/page_texts.h"
#include "ui/path_page_logic.h"
#include "ui/run_exit_code.h"

namespace {

// Messages of the sequence end in "\r\n" for the dialog's box; the console adds its own.
std::wstring WithoutLineEnd(std::wstring text) {
    // Strips every trailing CR and LF, so "text\r\n\r\n" becomes "text".
    while (!text.empty() && (text.back() == L'\n' || text.back() == L'\r'))
        text.pop_back();
    return text;
}

std::wstring RowText(const PackageRow& row) {
    // row holds six preformatted columns; the name is left-aligned in 28 characters and the others
    // are right-aligned.
    return text::Format(L"  %-28s %10s kB %6s%% %9s kB/s %7s s  剩余 %s s", row[0], row[1], row[2],
                        row[3], row[4], row[5]);
}

std::wstring TotalsText(const ProgressTotals& totals) {
    // position is in hundredths of a percent: 4567 prints as 45.7%.
    return text::Format(L"  总进度 %.1f%%  文件总大小: %s  总用时: %s  剩余: %s",
                        totals.position / 100.0, totals.totalSize, totals.totalTime,
                        totals.remaining);
}

}  // namespace

ConsoleFrontEnd::ConsoleFrontEnd(CDownloadManager& downloads, bool quiet)
    : downloads_(downloads), quiet_(quiet), terminal_(!quiet && platform::StdoutIsTerminal()) {}

ConsoleFrontEnd::~ConsoleFrontEnd() {
    // Stopping waits for a tick in progress, so no timer calls into the object after this.
    progressTimer_.Stop();
    activityTimer_.Stop();
}

std::wstring ConsoleFrontEnd::UsageText() {
    std::wstring usage =
        L"usage: installer ui=console[;key=value...] [/switch...]\n"
        L"Installs the application unattended. Running in console mode means accepting the\n"
        L"application's license agreement, as the silent modes of other installers do.\n"
        L"  ui=console          this front-end (Windows shows the wizard without it); ui=silent:\n"
        L"                      no output, only the log; ui=passive: the wizard by itself\n"
        L"  comname=NAME        company (default from the installer's version resource)\n"
        L"  appid=ID            application (default from the installer's version resource)\n"
        L"  --ver=VERSION       version to ask the install service for\n"
        L"  server=HOST[,HOST]  install service servers (host or host:port), replacing the "
        L"built-in list\n"
        L"  installdir=DIR      install directory (default: the one the path page proposes)\n"
        L"  downloaddir=DIR     download directory (default: Documents/Vornel/setup/APPID)\n"
        L"  netver=2.0|4.0      .NET runtime generation (default: by the Windows version)\n"
        L"  keepdownloads=1     keep the downloaded packages\n"
        L"  proxy=HOST:PORT     proxy for every transfer (also socks5://HOST:PORT), or\n"
        L"  proxy=direct        none, whatever the system's proxy settings say\n"
        L"  help                this text\n"
        L"Words are separated by \";\".\n";
    usage += SwitchUsageText();
    usage += L"Exit codes:\n";
    // One line per known exit code, the code left-aligned in five columns.
    for (const ExitCodeMeaning& exit : kExitCodeMeanings)
        usage += text::Format(L"  %-5d %s\n", exit.code, exit.meaning);
    return usage;
}

bool ConsoleFrontEnd::WantsHelp(CInstallContext& context) {
    // The help word is the parameter stored under an empty key; without one, no help is asked for.
    const std::wstring word = context.Params().count(L"") ? context.GetParam(L"") : L"";
    return word == L"help" || word == L"--help" || word == L"-h" || word == L"/?";
}

void ConsoleFrontEnd::Print(const std::wstring& text) {
    // Before RunInitialization sets quietLog_, quiet texts are dropped.
    if (quiet_) {
        if (quietLog_ != nullptr)
            quietLog_->LogText(text);
        return;
    }
    std::lock_guard<std::mutex> guard(outputLock_);
    std::wstring out;
    // Erases the progress block: the cursor moves up that many lines and everything below it is
    // cleared.
    if (terminal_ && drawnLines_ > 0)
        out = text::Format(L"\x1b[%dF\x1b[J", drawnLines_);
    // The new line starts a fresh block, so the next DrawProgress draws below it.
    drawnLines_ = 0;
    platform::WriteStdout(out + text + L"\n");
}

void ConsoleFrontEnd::ShowText(const std::wstring& text) {
    // The sequence logs its messages itself.
    if (quiet_)
        return;
    const std::wstring line = WithoutLineEnd(text);
    if (!line.empty())
        Print(line);
}

void ConsoleFrontEnd::ShowMessage(CInstallContext& context, const std::wstring& text) {
    if (quiet_)
        context.LogText(text);
    else
        platform::WriteStderr(text + L"\n");
}

bool ConsoleFrontEnd::RunInitialization(CInstallContext& context) {
    // Quiet output is logged from here on.
    if (quiet_)
        quietLog_ = &context;
    Print(text::Format(L"%s 开始安装", context.GetParam(L"appid")));
    CInitSequence sequence(context, downloads_, *this);
    // Only a positive result counts as success.
    const bool ok = sequence.RunInitSequence() > 0;
    context.LogText(ok ? L"CInitDlg-OnOK" : L"取消安装-CInitDlg");
    if (!ok)
        exitCode_ = kExitInitializationFailed;
    return ok;
}

void ConsoleFrontEnd::RunWizard(CInstallContext& context) {
    // The path page: the given directories or the ones it would propose.
    std::wstring programsFolder;
    platform::GetSpecialFolderPath(platform::SpecialFolder::ProgramFiles, programsFolder, false);
    // A copy, so lookups do not hold the context's parameters.
    const auto params = context.Params();
    const auto given = [&](const wchar_t* key) {
        const auto it = params.find(key);
        return it == params.end() ? std::wstring() : it->second;
    };
    std::wstring installDir = given(L"installdir");
    // An empty or missing installdir falls back to the directory the path page would propose.
    if (installDir.empty())
        installDir = ProposeInstallDirectory(context, programsFolder);
    std::wstring downloadDir = given(L"downloaddir");
    if (downloadDir.empty())
        downloadDir = context.GetParam(L"DownloadPath");
    const DirectoryCheckResult check = CheckDirectories(context, installDir, downloadDir);
    // The run stops here with its own exit code; nothing is installed.
    if (!check.ok) {
        Print(check.message);
        exitCode_ = kExitDirectoryCheckFailed;
        return;
    }
    Print(L"安装目录: " + check.installDirectory);
    Print(L"下载目录: " + check.downloadDirectory);

    const std::wstring netver = given(L"netver");
    // Any other value, absence included, leaves the default for the Windows version.
    runtimeChoice_ = netver == L"2.0"   ? RuntimeChoice::Net20
                     : netver == L"4.0" ? RuntimeChoice::Net40
                                        : RuntimeChoice::Default;
    RunInstallation(context);
}

void ConsoleFrontEnd::RunInstallation(CInstallContext& context) {
    const int osCode = Ccommon::GetOsCode();
    // Maps the choice back to the text PreparePlan takes; the default becomes an empty string.
    const std::wstring requested = runtimeChoice_ == RuntimeChoice::Net20   ? L"2.0"
                                   : runtimeChoice_ == RuntimeChoice::Net40 ? L"4.0"
                                                                            : L"";
    InstallPlan plan;
    std::wstring error;
    // An empty error gets a generic message.
    if (!PreparePlan(context, requested, osCode, plan, error)) {
        Print(error.empty() ? L"读取安装包列表失败" : error);
        exitCode_ = kExitPlanUnavailable;
        return;
    }

    {
        InstallEngine engine(context, downloads_, *this, plan,
                             ChosenVersionCaption(runtimeChoice_, osCode));
        // engine_ points at this local engine; it is set before the first step can start a timer
        // and cleared before the engine goes away.
        engine_ = &engine;
        engine.StartInstall();
        engine.Wait();
        // Both timers are stopped again in case a step left one running.
        progressTimer_.Stop();
        activityTimer_.Stop();

        const FinishTexts finish = RunFinishSteps(context, engine.FailedFiles());
        Print(finish.body);
        Print(WithoutLineEnd(finish.tip));
        const auto params = context.Params();
        const auto keep = params.find(L"keepdownloads");
        // Packages are deleted unless keepdownloads is exactly "1".
        DeleteDownloadedPackages(engine.DownloadedPackages(),
                                 keep == params.end() || keep->second != L"1");
        // The exit code is taken from the outcome reached by the time the engine finished.
        exitCode_ = RunExitCode(outcome_);
        engine_ = nullptr;
    }
    // A run that needs a restart also counts as installed.
    const bool installed =
        outcome_ == RunOutcome::Installed || outcome_ == RunOutcome::RestartRequired;
    Print(text::Format(L"%s: %s", installed ? L"已安装到" : L"安装未完成，安装目录",
                       context.GetParam(L"SetupFullPath")));
}

void ConsoleFrontEnd::LogLineAdded(const std::wstring& line) {
    // The engine's lines reach the log in its summary.
    if (!quiet_ && line != L"…")
        Print(line);
}

void ConsoleFrontEnd::PrintStatus(const std::wstring& text) {
    // A repeated status is not printed again.
    if (text == lastStatus_)
        return;
    lastStatus_ = text;
    Print(text);
}

// The timers run on threads of their own; the worker stops them from its thread, and a
// tick in progress is waited for.
void ConsoleFrontEnd::StepBegun(InstallStep step, const std::wstring& name) {
    switch (step) {
        case InstallStep::Download:
            // Progress is redrawn every 150 ms while packages download.
            progressTimer_.Start(150, [this] { Tick(); });
            break;
        case InstallStep::Extraction:
            // The engine's log line is animated every 333 ms while extracting.
            activityTimer_.Start(333, [this] {
                if (engine_ != nullptr)
                    engine_->AnimateLog();
            });
            break;
        case InstallStep::Setup:
            PrintStatus(SetupStatusText(name, false));
            break;
        case InstallStep::Configuration:
            // Configuration stops both timers, whichever of them are still running.
            progressTimer_.Stop();
            activityTimer_.Stop();
            break;
        case InstallStep::Registration:
            break;
    }
}

void ConsoleFrontEnd::StepEnded(InstallStep step, const std::wstring& name) {
    // Extraction's end stops the animation; a setup step's end prints its finished status.
    if (step == InstallStep::Extraction)
        activityTimer_.Stop();
    if (step == InstallStep::Setup)
        PrintStatus(SetupStatusText(name, true));
}

void ConsoleFrontEnd::Tick() {
    // Ticks arriving outside an installation do nothing.
    if (engine_ == nullptr)
        return;
    // The engine updates totals_ first, so the totals line and the package rows describe the same
    // moment.
    engine_->TickProgress(totals_);
    DrawProgress(engine_->Journal().Packages(), totals_);
}

void ConsoleFrontEnd::DrawProgress(const std::vector<PackageRow>& rows,
                                   const ProgressTotals& totals) {
    if (quiet_)
        return;
    std::lock_guard<std::mutex> guard(outputLock_);
    std::wstring out;
    if (terminal_) {
        // Redrawn in place below the log lines.
        if (drawnLines_ > 0)
            out = text::Format(L"\x1b[%dF\x1b[J", drawnLines_);
        for (const auto& row : rows)
            out += RowText(row) + L"\n";
        out += TotalsText(totals) + L"\n";
        // The package rows plus the totals line, so the next erase removes exactly what was drawn.
        drawnLines_ = static_cast<int>(rows.size()) + 1;
    } else {
        // A log file or pipe gets a plain progress line every few seconds.
        if (++ticksSincePrint_ < 20)
            return;
        ticksSincePrint_ = 0;
        out = TotalsText(totals) + L"\n";
    }
    platform::WriteStdout(out);
}
