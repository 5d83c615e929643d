#include "app/command_switches.h"

#include <cwctype>

#include "platform/command_line.h"

namespace {

// Windows shells keep the quotes that group a tail with blanks ("a=b;dir=C:\x y") or one
// value (dir="C:\x y"); they are no part of a key or value.
std::wstring Unquoted(std::wstring text) {
    if (!text.empty() && text.front() == L'"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == L'"')
        text.pop_back();
    return text;
}

enum class Value { None, Joined, JoinedOrNext };

struct SwitchRule {
    const wchar_t* name;  // after the "/", compared without regard to case
    const wchar_t* key;
    const wchar_t* value;  // the word's value for a switch without one
    Value takes;
};

const SwitchRule kSwitches[] = {
    {L"s", L"ui", L"silent", Value::None},
    {L"quiet", L"ui", L"silent", Value::None},
    {L"silent", L"ui", L"silent", Value::None},
    {L"passive", L"ui", L"passive", Value::None},
    {L"log", L"log", nullptr, Value::JoinedOrNext},
    {L"d", L"installdir", nullptr, Value::Joined},
    {L"dir", L"installdir", nullptr, Value::Joined},
    {L"downloaddir", L"downloaddir", nullptr, Value::Joined},
    {L"?", L"", L"help", Value::None},
    {L"help", L"", L"help", Value::None},
};

std::wstring Lower(std::wstring text) {
    for (wchar_t& c : text)
        c = static_cast<wchar_t>(std::towlower(c));
    return text;
}

const SwitchRule* FindSwitch(const std::wstring& name) {
    for (const SwitchRule& rule : kSwitches)
        if (Lower(name) == rule.name)
            return &rule;
    return nullptr;
}

bool IsSwitch(const platform::CommandArgument& argument) {
    return !argument.value.empty() && argument.value.front() == L'/';
}

std::wstring SwitchName(const std::wstring& text) {
    const size_t equals = text.find(L'=');
    return text.substr(1, equals == std::wstring::npos ? equals : equals - 1);
}

// The value of "/log FILE" may itself begin with "/" (a Linux path): only a switch the
// installer knows ends it.
bool IsKnownSwitch(const platform::CommandArgument& argument) {
    return IsSwitch(argument) && FindSwitch(SwitchName(argument.value)) != nullptr;
}

}  // namespace

ParsedCommandLine ParseCommandLine(const std::wstring& tail) {
    ParsedCommandLine parsed;
    const std::vector<platform::CommandArgument> arguments = platform::SplitCommandArguments(tail);
    std::vector<StartupWord> switchWords;
    // The words keep their text exactly, blanks included: only the switches, with the
    // blanks around them, are cut out of the tail.
    std::wstring wordText;
    size_t copied = 0;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (!IsSwitch(arguments[i]))
            continue;
        const std::wstring& text = arguments[i].value;
        const size_t equals = text.find(L'=');
        const std::wstring name =
            text.substr(1, equals == std::wstring::npos ? equals : equals - 1);
        const SwitchRule* rule = FindSwitch(name);
        size_t last = i;
        std::wstring value;
        std::wstring problem;
        if (rule == nullptr) {
            problem = L"unknown switch " + text;
        } else if (rule->takes == Value::None) {
            if (equals != std::wstring::npos)
                problem = L"the switch /" + name + L" takes no value";
            value = rule->value;
        } else if (equals != std::wstring::npos) {
            value = text.substr(equals + 1);
        } else if (rule->takes == Value::JoinedOrNext && i + 1 < arguments.size() &&
                   !IsKnownSwitch(arguments[i + 1])) {
            value = arguments[++last].value;
        }
        if (rule != nullptr && rule->takes != Value::None && value.empty())
            problem = L"the switch /" + name + L" needs a value";
        // The rest is still read: a refused run writes its log copy, and stays silent.
        if (problem.empty())
            switchWords.emplace_back(rule->key, value);
        else if (parsed.problem.empty())
            parsed.problem = problem;

        // A switch between two words separates them as ";" would (empty words are skipped).
        size_t cutFrom = arguments[i].begin;
        while (cutFrom > copied && (tail[cutFrom - 1] == L' ' || tail[cutFrom - 1] == L'\t'))
            --cutFrom;
        wordText += tail.substr(copied, cutFrom - copied) + L";";
        copied = arguments[last].end;
        while (copied < tail.size() && (tail[copied] == L' ' || tail[copied] == L'\t'))
            ++copied;
        i = last;
    }
    wordText += tail.substr(copied);

    parsed.words = SplitStartupWords(wordText);
    for (auto& [key, value] : parsed.words) {
        if (!key.empty())
            key = Unquoted(key);
        value = Unquoted(value);
    }
    parsed.words.insert(parsed.words.end(), switchWords.begin(), switchWords.end());
    return parsed;
}

std::wstring SwitchUsageText() {
    return L"Switches, beside the words (values with blanks in quotes):\n"
           L"  /S, /quiet, /silent  unattended, no window and no output (ui=silent)\n"
           L"  /passive             the wizard runs by itself, asking nothing (ui=passive)\n"
           L"  /log=FILE, /log FILE a copy of Install.log written to FILE at the end\n"
           L"  /D=DIR, /dir=DIR     install directory (installdir=DIR)\n"
           L"  /downloaddir=DIR     download directory (downloaddir=DIR)\n"
           L"  /?, /help            this text\n";
}
