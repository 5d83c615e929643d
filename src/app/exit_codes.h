#pragma once
// The installer's process exit codes, the same for every front-end. 0 to 4 are the
// installer's own; the others carry the meanings Windows Installer gives them, which is
// what deployment tools read.
enum InstallExitCode {
    kExitInstalled = 0,
    kExitInitializationFailed = 1,
    kExitDirectoryCheckFailed = 2,
    kExitPlanUnavailable = 3,
    kExitPackageFailed = 4,
    kExitInvalidParameter = 87,   // a switch the installer does not know
    kExitUserCancelled = 1602,    // Cancel answered Yes, or Esc on the initialization dialog
    kExitAlreadyRunning = 1618,   // another installation of this user is running
    kExitRestartRequired = 3010,  // installed; a setup program asked for a restart
};

// What each code means, for the usage text.
struct ExitCodeMeaning {
    int code;
    const wchar_t* meaning;
};
inline constexpr ExitCodeMeaning kExitCodeMeanings[] = {
    {kExitInstalled, L"installed"},
    {kExitInitializationFailed, L"initialization failed (no service, no configuration)"},
    {kExitDirectoryCheckFailed, L"a directory check failed"},
    {kExitPlanUnavailable, L"the package list could not be fetched"},
    {kExitPackageFailed, L"some package failed"},
    {kExitInvalidParameter, L"a switch the installer does not know, or one without its value"},
    {kExitUserCancelled, L"the user cancelled"},
    {kExitAlreadyRunning, L"another installation of this user is running"},
    {kExitRestartRequired, L"installed; a setup program asked for a restart (not performed)"},
};
