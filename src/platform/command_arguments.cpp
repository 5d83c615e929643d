/*
 * Splits a command tail into arguments by the quoting rules the header describes, and records
 * where each argument's text lies in the tail. The join turns a list of arguments back into a tail
 * that the split gives back unchanged. The join quotes only arguments that are empty or hold a
 * blank, a tab or a quote. The two functions share no state.
 */
#include "platform/command_line.h"

namespace platform {

std::vector<CommandArgument> SplitCommandArguments(const std::wstring& tail) {
    std::vector<CommandArgument> arguments;
    size_t i = 0;
    const size_t n = tail.size();
    for (;;) {
        while (i < n && (tail[i] == L' ' || tail[i] == L'\t'))
            ++i;
        if (i >= n)
            break;
        const size_t begin = i;
        std::wstring argument;
        bool quoted = false;
        // Inside quotes, blanks and tabs belong to the argument. The loop ends at the first
        // unquoted blank or tab, or at the end of the tail even when a quote was left open.
        while (i < n && (quoted || (tail[i] != L' ' && tail[i] != L'\t'))) {
            if (tail[i] == L'\\') {
                size_t backslashes = 0;
                while (i < n && tail[i] == L'\\') {
                    ++backslashes;
                    ++i;
                }
                // With three backslashes and a quote, one backslash and a literal quote are added
                // and the quote is consumed. With four, two backslashes are added and the quote is
                // left for the next pass, where it toggles quoting.
                if (i < n && tail[i] == L'"') {
                    argument.append(backslashes / 2, L'\\');
                    if (backslashes % 2 == 1) {
                        argument += L'"';
                        ++i;
                    }
                } else {
                    argument.append(backslashes, L'\\');
                }
            } else if (tail[i] == L'"') {
                ++i;
                // A quote right after a quote inside quotes is one literal quote, and quoting
                // stays on: the text "a""b" gives a"b.
                if (quoted && i < n && tail[i] == L'"') {
                    argument += L'"';
                    ++i;
                } else {
                    quoted = !quoted;
                }
            } else {
                argument += tail[i++];
            }
        }
        // end is the index just past the argument's last character, closing quote included.
        arguments.push_back({argument, begin, i});
    }
    return arguments;
}

std::wstring JoinCommandArguments(const std::vector<std::wstring>& arguments) {
    std::wstring tail;
    for (const std::wstring& argument : arguments) {
        if (!tail.empty())
            tail += L' ';
        // An empty argument fails the first test, so it becomes "" and is not lost between
        // separators.
        if (!argument.empty() && argument.find_first_of(L" \t\"") == std::wstring::npos) {
            tail += argument;
            continue;
        }
        tail += L'"';
        size_t backslashes = 0;
        for (const wchar_t c : argument) {
            if (c == L'\\') {
                ++backslashes;
                continue;
            }
            // Backslashes before a quote are doubled, and the quote escaped.
            tail.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
            backslashes = 0;
            if (c == L'"')
                tail += L'"';
            else
                tail += c;
        }
        // Those before the closing quote are doubled too.
        tail.append(backslashes * 2, L'\\');
        tail += L'"';
    }
    return tail;
}

}  // namespace platform
