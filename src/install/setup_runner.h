#pragma once
// Runs the setup programs of the plan: all are started hidden in the install directory,
// then waited for one after the other.
#include <cstdint>
#include <string>
#include <vector>

#include "install/install_step_context.h"
#include "platform/process.h"

// One started setup program, in start order.
struct SetupProcessRecord {
    std::wstring fileName;  // the plan entry's "filename", shown in the status texts
    platform::Process process;
};

// Splits a command line into arguments the way Windows programs read theirs: blanks and
// tabs separate, double quotes group, 2n backslashes before a quote give n backslashes
// and a grouping quote, 2n+1 give n backslashes and a literal quote, "" inside a group
// gives a literal quote.
std::vector<std::wstring> SplitWindowsCommandLine(const std::wstring& commandLine);

// The quoted program path, a blank and the parameters as they are.
std::wstring BuildSetupCommandLine(const std::wstring& setupPath, const std::wstring& parameters);

// Exit codes by which a setup program asks for a restart (the Windows Installer ones).
inline constexpr uint32_t kSetupExitRestartRequired = 3010;
inline constexpr uint32_t kSetupExitRestartInitiated = 1641;

struct SetupResults {
    std::vector<std::wstring> notStarted;  // "filename" of every program that could not start
    bool restartRequested = false;         // a program ended with 3010 or 1641
};

// A program that cannot be started is logged and skipped; the others still run. The
// step Setup begins and ends around the wait for each program. A cancelled run stops
// waiting: the programs already started are left to finish on their own, since cutting a
// setup program off halfway could leave its product broken.
SetupResults RunSetupPrograms(InstallStepContext& step);
