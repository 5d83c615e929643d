/*
 * Tests how a command tail is split into arguments the way Windows programs split them, and how
 * switches such as /S, /log and /D become the key=value words they stand for. Further tests cover
 * how bad switches are reported, how the context stores the words, and how the install log is
 * copied. Each table pairs an input tail with the expected arguments, words or problem text. Each
 * row's tail is streamed into the failure message, so a failing case names itself.
 */
#include "app/command_switches.h"

#include <gtest/gtest.h>

#include "app/install_context.h"
#include "app/log_copy.h"
#include "app/startup_params.h"
#include "download/proxy_router.h"
#include "platform/command_line.h"
#include "platform/file.h"
#include "support/temp_dir.h"

namespace {

// Reduces each split argument to its value, so cases compare as plain wide-string vectors.
std::vector<std::wstring> Values(const std::wstring& tail) {
    std::vector<std::wstring> values;
    for (const auto& argument : platform::SplitCommandArguments(tail))
        values.push_back(argument.value);
    return values;
}

TEST(CommandArgumentsTest, SplitAsWindowsProgramsDo) {
    // Each tail is the text after the program name, and the vector is what the splitter must
    // return. An empty tail or blanks alone give no arguments, but a bare pair of quotes gives one
    // empty argument.
    const struct {
        std::wstring tail;
        std::vector<std::wstring> arguments;
    } cases[] = {
        {L"", {}},
        {L"  \t ", {}},
        {L"a b\tc", {L"a", L"b", L"c"}},
        {L"\"C:\\Program Files\\x\" /S", {L"C:\\Program Files\\x", L"/S"}},
        {L"/D=\"C:\\a b\"", {L"/D=C:\\a b"}},
        {L"a\\\\b", {L"a\\\\b"}},                // backslashes before no quote stay
        {L"\"a\\\\\" b", {L"a\\", L"b"}},        // 2n before a quote: n, the quote closes
        {L"a\\\"b", {L"a\"b"}},                  // 2n+1: n and a literal quote
        {L"\"a \"\"q\"\" b\"", {L"a \"q\" b"}},  // doubled quote inside quotes
        {L"\"\"", {L""}},
        {L"\"open", {L"open"}},  // an unclosed quote runs to the end
    };
    for (const auto& c : cases)
        EXPECT_EQ(Values(c.tail), c.arguments) << c.tail;
}

// Joining must quote and escape so that blanks, tabs, embedded quotes and trailing backslashes
// come back unchanged. An empty argument must still come back as its own empty slot.
TEST(CommandArgumentsTest, JoinedArgumentsSplitBackToThemselves) {
    const std::vector<std::vector<std::wstring>> cases = {
        {L"ui=console;installdir=/opt/a b", L"/S"},
        {L"", L"x"},
        {L"tab\there", L"quote\"in", L"ends\\", L"ends with \\", L"\\\"both\\\\\""},
    };
    for (const auto& arguments : cases)
        EXPECT_EQ(Values(platform::JoinCommandArguments(arguments)), arguments)
            << platform::JoinCommandArguments(arguments);
}

using Words = std::vector<StartupWord>;

// Words are (key, value) pairs. Switches are matched regardless of letter case and become the keys
// ui, log, installdir and downloaddir. /? and /Help become the empty key with the value help.
TEST(CommandSwitchesTest, SwitchesBecomeTheWordsTheyStandFor) {
    const struct {
        std::wstring tail;
        Words words;
    } cases[] = {
        // Words alone keep their text exactly, blanks included.
        {L"ui=console;appid=qz", {{L"ui", L"console"}, {L"appid", L"qz"}}},
        {L" appid=x", {{L" appid", L"x"}}},
        {L"installdir=C:\\Program Files\\x", {{L"installdir", L"C:\\Program Files\\x"}}},
        {L"\"comname=V W;appid=qz\"", {{L"comname", L"V W"}, {L"appid", L"qz"}}},
        // Switches in any letter case.
        {L"/S", {{L"ui", L"silent"}}},
        {L"/quiet", {{L"ui", L"silent"}}},
        {L"/SILENT", {{L"ui", L"silent"}}},
        {L"/passive", {{L"ui", L"passive"}}},
        {L"/?", {{L"", L"help"}}},
        {L"/Help", {{L"", L"help"}}},
        {L"/log=C:\\l.txt", {{L"log", L"C:\\l.txt"}}},
        {L"/log C:\\l.txt", {{L"log", L"C:\\l.txt"}}},
        {L"/LOG \"C:\\my logs\\l.txt\"", {{L"log", L"C:\\my logs\\l.txt"}}},
        {L"/log /var/log/qz.log /S", {{L"log", L"/var/log/qz.log"}, {L"ui", L"silent"}}},
        {L"/D=C:\\Apps\\qz", {{L"installdir", L"C:\\Apps\\qz"}}},
        {L"/dir=\"C:\\My Apps\\qz\"", {{L"installdir", L"C:\\My Apps\\qz"}}},
        {L"\"/downloaddir=D:\\dl x\"", {{L"downloaddir", L"D:\\dl x"}}},
        // Both forms in one command line: the switches are cut out with their blanks.
        {L"comname=Vornel;appid=qz /S /log=C:\\l.txt",
         {{L"comname", L"Vornel"}, {L"appid", L"qz"}, {L"ui", L"silent"}, {L"log", L"C:\\l.txt"}}},
        {L"/S server=127.0.0.1:8000;netver=4.0 /D=C:\\a",
         {{L"server", L"127.0.0.1:8000"},
          {L"netver", L"4.0"},
          {L"ui", L"silent"},
          {L"installdir", L"C:\\a"}}},
        {L"appid=qz /log l.txt ;--ver=2",
         {{L"appid", L"qz"}, {L"--ver", L"2"}, {L"log", L"l.txt"}}},
        {L"appid=qz /S comname=x", {{L"appid", L"qz"}, {L"comname", L"x"}, {L"ui", L"silent"}}},
        // A switch given after the word it stands for wins, as a later word does.
        {L"installdir=C:\\x /D=C:\\y", {{L"installdir", L"C:\\x"}, {L"installdir", L"C:\\y"}}},
    };
    // In the expected orders, plain words come before the words from switches, wherever the
    // switches stand. For example, in "/S server=...;netver=4.0 /D=C:\a" the server and netver
    // words precede ui and installdir. An empty problem means the line was accepted.
    for (const auto& c : cases) {
        const ParsedCommandLine parsed = ParseCommandLine(c.tail);
        EXPECT_EQ(parsed.problem, L"") << c.tail;
        EXPECT_EQ(parsed.words, c.words) << c.tail;
    }
}

// Refusals name the switch as written. /log needs a following argument that is not itself a
// switch, a switch written with = needs a non-empty value, /dir never takes the next argument, and
// /S refuses any value.
TEST(CommandSwitchesTest, SwitchesThatCannotBeRunAreRefused) {
    const struct {
        std::wstring tail;
        std::wstring problem;
    } cases[] = {
        {L"/bogus", L"unknown switch /bogus"},
        {L"ui=console /S /x=1", L"unknown switch /x=1"},
        {L"/", L"unknown switch /"},
        {L"/log", L"the switch /log needs a value"},
        {L"/log /S", L"the switch /log needs a value"},
        {L"/D=", L"the switch /D needs a value"},
        {L"/dir C:\\x", L"the switch /dir needs a value"},  // only /log takes the next argument
        {L"/S=1", L"the switch /S takes no value"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ParseCommandLine(c.tail).problem, c.problem) << c.tail;
    // The first problem is told; the switches around it still count, for the log copy.
    const ParsedCommandLine parsed = ParseCommandLine(L"/bogus /S /log l.txt /x");
    EXPECT_EQ(parsed.problem, L"unknown switch /bogus");
    // Neither /bogus nor the trailing /x, a second unknown switch, leaves a word. Only the valid
    // switches between them do.
    EXPECT_EQ(parsed.words, (Words{{L"ui", L"silent"}, {L"log", L"l.txt"}}));
}

// The words reach the context in order, so /passive, coming after ui=console, overwrites ui. The
// quoted /D value arrives without its quotes.
TEST(CommandSwitchesTest, TheContextReadsSwitchesAsWords) {
    ScopedTempDir temp;
    CInstallContext context(ProxyRouter::Instance(), {}, temp / L"Install.log");
    ReadCommandLineParams(context, L"/D=\"C:\\a b\" appid=qz;ui=console;--ver=9 /passive");
    EXPECT_EQ(context.GetParam(L"appid"), L"qz");
    EXPECT_EQ(context.GetParam(L"ui"), L"passive");
    EXPECT_EQ(context.GetParam(L"installdir"), L"C:\\a b");
    EXPECT_EQ(context.GetParam(L"--ver"), L"9");
}

// Checks both kinds of log copy: a byte-for-byte copy of the log, and WriteLogCopyLine.
// WriteLogCopyLine leaves the copy holding one line whose text follows a tab, and the content
// copied earlier is gone.
TEST(LogCopyTest, CopiesTheLogOrWritesTheOneLine) {
    ScopedTempDir temp;
    const std::wstring log = temp / L"Install.log";
    const std::wstring copy = temp / L"copy.log";
    ASSERT_TRUE(platform::WriteWholeFile(log, "line one\r\n"));
    EXPECT_TRUE(CopyInstallLog(log, copy));
    std::string copied;
    ASSERT_TRUE(platform::ReadWholeFile(copy, copied));
    EXPECT_EQ(copied, "line one\r\n");
    // Asked for the log itself, or for no copy: the log stays as it is.
    EXPECT_TRUE(CopyInstallLog(log, log));
    EXPECT_TRUE(CopyInstallLog(log, L""));
    ASSERT_TRUE(platform::ReadWholeFile(log, copied));
    EXPECT_EQ(copied, "line one\r\n");

    ASSERT_TRUE(WriteLogCopyLine(copy, L"unknown switch /x"));
    ASSERT_TRUE(platform::ReadWholeFile(copy, copied));
    EXPECT_NE(copied.find("\tunknown switch /x"), std::string::npos) << copied;
    EXPECT_EQ(copied.find("line one"), std::string::npos) << copied;
    // A copy that cannot be written is reported.
    EXPECT_FALSE(CopyInstallLog(log, (temp / L"missing") + L"/copy.log"));
}

}  // namespace
