#pragma once
// How the installer runs, from the word ui= (or the switches that stand for it).
#include <string>

enum class RunMode {
    Wizard,   // the initialization dialog and the wizard, asking the user
    Passive,  // the same windows, going on by themselves and asking nothing
    Console,  // unattended, printing to the console it was started from
    Silent,   // unattended, no window and no output: only the log
};

inline RunMode RunModeOf(const std::wstring& ui) {
    if (ui == L"silent")
        return RunMode::Silent;
    if (ui == L"console")
        return RunMode::Console;
    if (ui == L"passive")
        return RunMode::Passive;
    return RunMode::Wizard;
}
