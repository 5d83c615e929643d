// Entry point of installer / installer.exe.
#include "app/command_switches.h"
#include "app/exit_codes.h"
#include "app/install_app.h"
#include "app/install_context.h"
#include "app/log_copy.h"
#include "app/run_mode.h"
#include "app/startup_params.h"
#include "download/download_manager.h"
#include "download/proxy_router.h"
#include "platform/command_line.h"
#include "platform/console.h"
#include "platform/instance_lock.h"
#include "ui/console_front_end.h"
#ifdef _WIN32
#include "ui/win32/wizard_front_end.h"
#endif

#ifdef _WIN32
#include <cstdlib>

// An exception nobody catches ends the process. The library's own handler would print the
// exception's type to a console that a windowed program does not have, and it brings the
// C++ name demangler (about 45 KB) into the executable.
namespace __gnu_cxx {
void __verbose_terminate_handler() {
    std::abort();
}
}  // namespace __gnu_cxx
#endif

namespace {

std::wstring DirectoryOf(const std::wstring& path) {
    const size_t slash = path.find_last_of(L"\\/");
    return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

// A run that ends before its installation: the line goes to the console (unless silent)
// and to the log copy, never into Install.log, which may be another run's.
int EndEarly(RunMode mode, const std::wstring& logCopy, const std::wstring& line, int code) {
    if (mode != RunMode::Silent)
        platform::WriteStderr(line + L"\n");
    WriteLogCopyLine(logCopy, line);
    return code;
}

// The wizard's and the console's run, with the exit code of its outcome.
int RunInstaller(RunMode mode, const std::wstring& commandTail) {
    CInstallContext& context = CInstallContext::Instance();
#ifdef _WIN32
    if (mode == RunMode::Wizard || mode == RunMode::Passive) {
        WizardFrontEnd frontEnd(CDownloadManager::Instance(), mode == RunMode::Passive);
        CInstallApp app(context, frontEnd);
        app.InitInstance(commandTail);
        return frontEnd.ExitCode();
    }
#endif
    ConsoleFrontEnd frontEnd(CDownloadManager::Instance(), mode == RunMode::Silent);
    CInstallApp app(context, frontEnd);
    app.InitInstance(commandTail);
    return frontEnd.ExitCode();
}

}  // namespace

int main() {
    const std::wstring commandTail = platform::GetCommandTail();
    const ParsedCommandLine parsed = ParseCommandLine(commandTail);
    CInstallContext words(ProxyRouter::Instance(), {}, L"");
    ReadCommandLineParams(words, commandTail);
    const auto params = words.Params();
    const auto logWord = params.find(L"log");
    const std::wstring logCopy = logWord == params.end() ? std::wstring() : logWord->second;
    RunMode mode = RunModeOf(words.GetParam(L"ui"));
#ifndef _WIN32
    // No wizard here: the console front-end runs.
    if (mode == RunMode::Wizard || mode == RunMode::Passive)
        mode = RunMode::Console;
#endif
    if (mode != RunMode::Silent)
        platform::AttachParentConsole();

    if (!parsed.problem.empty())
        return EndEarly(mode, logCopy, parsed.problem + L"; installer /? lists the switches",
                        kExitInvalidParameter);
    // The usage text needs no context, log or service.
    if (ConsoleFrontEnd::WantsHelp(words)) {
        platform::WriteStdout(ConsoleFrontEnd::UsageText());
        return kExitInstalled;
    }

    // Taken before the log is emptied: the running installation's files stay as they are.
    CInstallContext& context = CInstallContext::Instance();
    platform::InstanceLock lock;
    if (!lock.Acquire(DirectoryOf(context.logPath))) {
#ifdef _WIN32
        if (mode == RunMode::Wizard) {
            WizardFrontEnd frontEnd(CDownloadManager::Instance(), false);
            frontEnd.ShowMessage(context, L"安装程序已在运行");
        }
#endif
        return EndEarly(mode, logCopy,
                        L"安装程序已在运行: another installation of this user is running",
                        kExitAlreadyRunning);
    }
    const int code = RunInstaller(mode, commandTail);
    context.LogText(L"ExitCode\t" + std::to_wstring(code));
    CopyInstallLog(context.logPath, logCopy);
    return code;
}
