#pragma once
// The installer's command line: ";"-separated key=value words and, beside them, the
// switches deployment tools pass ("/S", "/log FILE", "/D=DIR"...). Each switch becomes
// the word it stands for, so the rest of the installer reads words only.
#include <string>
#include <vector>

#include "app/installer_tag.h"

struct ParsedCommandLine {
    // The words of the text outside the switches, then one word per switch in the order
    // given: a later switch or word with the same key wins.
    std::vector<StartupWord> words;
    // Why the command line cannot be run (an unknown switch, one without its value);
    // empty when it can.
    std::wstring problem;
};

ParsedCommandLine ParseCommandLine(const std::wstring& tail);

// The switches as the usage text lists them.
std::wstring SwitchUsageText();
