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
