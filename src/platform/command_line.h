#pragma once
#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The command line without the installer's own name (the "command tail").
std::wstring GetCommandTail();

// The arguments of a command tail as Windows programs take them apart
// (CommandLineToArgvW): blanks and tabs separate outside quotes, 2n backslashes before a
// quote give n backslashes and a quote that opens or closes, 2n+1 give n and a literal
// quote, a doubled quote inside quotes is one literal quote; other backslashes are kept.
struct CommandArgument {
    std::wstring value;
    size_t begin = 0;  // where its text starts and ends in the tail, quotes included
    size_t end = 0;
};
std::vector<CommandArgument> SplitCommandArguments(const std::wstring& tail);
// The inverse: arguments quoted where needed, so that the split gives them back.
std::wstring JoinCommandArguments(const std::vector<std::wstring>& arguments);

}  // namespace platform
