#pragma once
// The process exit code of a run's outcome: every front-end ends with the same one.
#include "app/exit_codes.h"
#include "install/install_events.h"

inline int RunExitCode(RunOutcome outcome) {
    switch (outcome) {
        case RunOutcome::Installed:
            return kExitInstalled;
        case RunOutcome::RestartRequired:
            return kExitRestartRequired;
        case RunOutcome::PackagesFailed:
            return kExitPackageFailed;
        case RunOutcome::Cancelled:
            return kExitUserCancelled;
    }
    return kExitPackageFailed;
}
