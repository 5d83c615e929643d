// The setup runner with a real stand-in setup program: start order, wait order, the
// command line each program sees, its working directory, failures and the steps reported around
// each wait.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "app/install_context.h"
#include "app/path_ops.h"
#include "download/proxy_router.h"
#include "install/download_prefix.h"
#include "install/setup_runner.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "recording_events.h"
#include "support/temp_dir.h"

namespace {

// The cases trace the rules. Blanks split words outside quotes, and quotes toggle grouping and are
// dropped, so adjacent text joins ("pre\"fix mid\"post" is one word). An empty pair gives an empty
// word, and an open quote runs to the end. Backslashes are literal except before a quote: 2n give
// n backslashes and a toggling quote, 2n+1 give n and a literal quote.
TEST(SplitWindowsCommandLine, FollowsTheWindowsRules) {
    const struct {
        const wchar_t* line;
        std::vector<std::wstring> words;
    } cases[] = {
        {L"", {}},
        {L"   \t ", {}},
        {L"/S /D=C:\\x", {L"/S", L"/D=C:\\x"}},
        {L"  a   b\tc  ", {L"a", L"b", L"c"}},
        {L"\"two words\" three", {L"two words", L"three"}},
        {L"pre\"fix mid\"post", {L"prefix midpost"}},
        {L"\"\"", {L""}},
        {L"a \"\" b", {L"a", L"", L"b"}},
        {L"\"unterminated quote", {L"unterminated quote"}},
        {L"C:\\dir\\ x", {L"C:\\dir\\", L"x"}},
        {L"a\\\\\"b c\"", {L"a\\b c"}},  // 2n backslashes + quote: n and a group
        {L"a\\\"b", {L"a\"b"}},          // 2n+1: n and a literal quote
        {L"a\\\\\\\"b", {L"a\\\"b"}},
        {L"\"say \"\"hi\"\"\"", {L"say \"hi\""}},  // "" inside a group is a quote
        {L"\u5b89\u88c5 /q", {L"\u5b89\u88c5", L"/q"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SplitWindowsCommandLine(c.line), c.words)
            << testing::PrintToString(std::wstring(c.line));
}

// The program path is always quoted and followed by one space, even with no parameters, which are
// appended unchanged.
TEST(BuildSetupCommandLine, QuotesThePathAndKeepsTheParameters) {
    EXPECT_EQ(BuildSetupCommandLine(L"C:\\Users\\John Smith\\setup.exe", L"/S \"/D=a b\""),
              L"\"C:\\Users\\John Smith\\setup.exe\" /S \"/D=a b\"");
    EXPECT_EQ(BuildSetupCommandLine(L"c:\\d\\setup.exe", L""), L"\"c:\\d\\setup.exe\" ");
}

// The record a fixture run wrote: its key=value lines in order.
struct FixtureRecord {
    std::wstring cwd;
    // The raw command line the fixture received.
    std::wstring line;
    std::vector<std::wstring> args;
    // Set by a final "end" line, so a record without it means the program never finished its run.
    bool ended = false;
};

// A missing or unreadable file yields an empty record with ended false. Otherwise lines are split
// on '\n', decoded as UTF-8 and matched by prefix, and unknown lines are ignored.
FixtureRecord ReadRecord(const std::wstring& path) {
    FixtureRecord record;
    std::string data;
    if (!platform::ReadWholeFile(path, data))
        return record;
    size_t start = 0;
    while (start < data.size()) {
        size_t end = data.find('\n', start);
        if (end == std::string::npos)
            end = data.size();
        const std::wstring line = text::Utf8ToWide(data.substr(start, end - start));
        if (line.rfind(L"cwd=", 0) == 0)
            record.cwd = line.substr(4);
        else if (line.rfind(L"line=", 0) == 0)
            record.line = line.substr(5);
        else if (line.rfind(L"arg=", 0) == 0)
            record.args.push_back(line.substr(4));
        else if (line == L"end")
            record.ended = true;
        start = end + 1;
    }
    return record;
}

// The download and setup directories contain spaces so that quoting is exercised on every command
// line.
class SetupRunnerTest : public testing::Test {
  protected:
    SetupRunnerTest() : context_(ProxyRouter::Instance(), {L"127.0.0.1:9"}, dir_ / L"Install.log") {
        download_ = dir_ / L"Down Load";
        setup_ = dir_ / L"Program Files";
        EXPECT_TRUE(platform::CreateDirectoryLevel(download_));
        EXPECT_TRUE(platform::CreateDirectoryLevel(setup_));
        context_.SetParam(L"DownloadPath", download_);
        context_.SetParam(L"SetupFullPath", setup_);
    }

    // Puts the fixture program into the download directory under `name`.
    void AddProgram(const std::wstring& name) {
#ifdef _WIN32
        // The fixture program is looked up beside the test executable.
        const std::wstring fixture = JoinPath(GetModuleDir(), L"install_setup_fixture.exe");
#else
        const std::wstring fixture = JoinPath(GetModuleDir(), L"install_setup_fixture");
#endif
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(fixture, bytes)) << text::WideToUtf8(fixture);
        const std::wstring target = JoinPath(download_, name);
        ASSERT_TRUE(platform::WriteWholeFile(target, bytes));
#ifndef _WIN32
        // Bytes written by WriteWholeFile carry no execute permission, so it is granted here.
        ASSERT_EQ(chmod(text::WideToSystem(target).c_str(), 0755), 0);
#endif
    }
    static PackageEntry Package(const std::wstring& fileName, const std::wstring& parameters) {
        PackageEntry entry;
        entry[L"filename"] = fileName;
        entry[L"setupparam"] = parameters;
        return entry;
    }
    // The command line the runner is expected to log: the file name appended directly to
    // DownloadPrefix of the download directory, quoted, then a space and the parameters.
    std::wstring CommandLine(const std::wstring& fileName, const std::wstring& parameters) const {
        return L"\"" + DownloadPrefix(download_) + fileName + L"\" " + parameters;
    }
    // The programs that could not be started.
    std::vector<std::wstring> Run(const InstallPlan& plan) {
        InstallStepContext step{context_, plan, journal_};
        return RunSetupPrograms(step).notStarted;
    }
    // The working directory as the program reports it.
    std::wstring ExpectedCwd() const {
#ifdef _WIN32
        return setup_;
#else
        // The fixture reports its working directory with links resolved, so the expected path is
        // resolved the same way.
        char* real = realpath(text::WideToSystem(setup_).c_str(), nullptr);
        std::wstring resolved = real != nullptr ? text::SystemToWide(real) : setup_;
        free(real);
        return resolved;
#endif
    }

    ScopedTempDir dir_;
    CInstallContext context_;
    std::wstring download_;
    std::wstring setup_;
    RecordingEvents events_;
    RunJournal journal_{events_};
};

TEST_F(SetupRunnerTest, StartsAllThenWaitsInStartOrder) {
    AddProgram(L"first.exe");
    AddProgram(L"second setup.exe");
    // The first program runs until the second has ended: a runner that waited for the first
    // before starting the second would see the first end only after its two-minute bound.
    const std::wstring firstParams = L"first.rec until=second.rec --flag \"two words\"";
    const std::wstring secondParams = L"second.rec 100";
    // readme.txt is skipped and appears in no log line.
    const InstallPlan plan = {Package(L"first.exe", firstParams),
                              Package(L"readme.txt", L"ignored"),
                              Package(L"second setup.exe", secondParams)};

    // When the first program's completion is logged, the second must have run to its end
    // already: it was started before the first wait.
    std::atomic<bool> secondEndedBeforeFirstCompletion{false};
    // Runs on the logging thread at the moment the completion line is added, so it reads the
    // second record as it stands then.
    events_.onLine = [&](const std::wstring& line) {
        if (line == L"first.exe 后台安装完毕")
            secondEndedBeforeFirstCompletion = ReadRecord(JoinPath(setup_, L"second.rec")).ended;
    };
    EXPECT_TRUE(Run(plan).empty());

    // Both start lines precede both completion lines: every program is started before the first
    // wait.
    const std::vector<std::wstring> expected = {
        L"执行安装 " + CommandLine(L"first.exe", firstParams),
        L"执行安装 " + CommandLine(L"second setup.exe", secondParams),
        L"first.exe 后台安装完毕",
        L"second setup.exe 后台安装完毕",
    };
    EXPECT_EQ(events_.Lines(), expected);
    EXPECT_TRUE(secondEndedBeforeFirstCompletion);

    const FixtureRecord first = ReadRecord(JoinPath(setup_, L"first.rec"));
    EXPECT_TRUE(first.ended);
    EXPECT_EQ(first.cwd, ExpectedCwd());
    EXPECT_EQ(first.args, (std::vector<std::wstring>{L"first.rec", L"until=second.rec", L"--flag",
                                                     L"two words"}));
#ifdef _WIN32
    // The raw command line is compared on Windows only.
    EXPECT_EQ(first.line, CommandLine(L"first.exe", firstParams));
#endif
    const FixtureRecord second = ReadRecord(JoinPath(setup_, L"second.rec"));
    EXPECT_TRUE(second.ended);
    EXPECT_EQ(second.args, (std::vector<std::wstring>{L"second.rec", L"100"}));

    // Per program, in start order: the setup step begins before the wait and ends after
    // the completion line.
    std::vector<std::wstring> outline;
    // Keeps the step begin and end events and the completion lines, dropping everything else.
    for (const auto& event : events_.Events()) {
        if (event.rfind(L"begin:", 0) == 0 || event.rfind(L"end:", 0) == 0 ||
            event.find(L"后台安装完毕") != std::wstring::npos)
            outline.push_back(event);
    }
    const std::vector<std::wstring> expectedOutline = {
        L"begin:setup:first.exe",
        L"log:first.exe 后台安装完毕",
        L"end:setup:first.exe",
        L"begin:setup:second setup.exe",
        L"log:second setup.exe 后台安装完毕",
        L"end:setup:second setup.exe",
    };
    EXPECT_EQ(outline, expectedOutline);
}

TEST_F(SetupRunnerTest, AProgramThatCannotStartIsLoggedAndTheOthersRun) {
    AddProgram(L"good.exe");
    // missing.exe does not exist and broken.exe exists but is not a program. Both come back in
    // plan order, their start lines end in the failure suffix, and good.exe still runs.
    ASSERT_TRUE(platform::WriteWholeFile(JoinPath(download_, L"broken.exe"), "not a program"));
    const InstallPlan plan = {Package(L"missing.exe", L"/q"), Package(L"broken.exe", L""),
                              Package(L"good.exe", L"good.rec")};
    EXPECT_EQ(Run(plan), (std::vector<std::wstring>{L"missing.exe", L"broken.exe"}));
    const std::vector<std::wstring> expected = {
        L"执行安装 " + CommandLine(L"missing.exe", L"/q") + L" 失败",
        L"执行安装 " + CommandLine(L"broken.exe", L"") + L" 失败",
        L"执行安装 " + CommandLine(L"good.exe", L"good.rec"),
        L"good.exe 后台安装完毕",
    };
    EXPECT_EQ(events_.Lines(), expected);
    EXPECT_TRUE(ReadRecord(JoinPath(setup_, L"good.rec")).ended);
}

TEST_F(SetupRunnerTest, EmptyParametersLeaveOnlyTheProgram) {
    AddProgram(L"noargs.exe");
    EXPECT_TRUE(Run({Package(L"noargs.exe", L"")}).empty());
    EXPECT_EQ(events_.Lines().front(), L"执行安装 " + CommandLine(L"noargs.exe", L""));
    // With no arguments the fixture names its record after itself plus ".rec".
    const FixtureRecord record = ReadRecord(JoinPath(setup_, L"noargs.exe.rec"));
    EXPECT_TRUE(record.ended);
    EXPECT_TRUE(record.args.empty());
#ifdef _WIN32
    EXPECT_EQ(record.line, CommandLine(L"noargs.exe", L""));
#endif
}

// "UPPER.EXE" is not run, so the ".exe" match depends on case. "tool.exe.bin" is run, so ".exe"
// need not end the name.
TEST_F(SetupRunnerTest, OnlyNamesWithExeOrMsiAreRun) {
    AddProgram(L"UPPER.EXE");
    AddProgram(L"tool.exe.bin");
    const InstallPlan plan = {Package(L"UPPER.EXE", L"upper.rec"), Package(L"data.zip", L""),
                              Package(L"tool.exe.bin", L"tool.rec")};
    EXPECT_TRUE(Run(plan).empty());
    EXPECT_EQ(events_.Lines(),
              (std::vector<std::wstring>{L"执行安装 " + CommandLine(L"tool.exe.bin", L"tool.rec"),
                                         L"tool.exe.bin 后台安装完毕"}));
    // No upper.rec shows that UPPER.EXE was never started.
    EXPECT_FALSE(platform::PathExists(JoinPath(setup_, L"upper.rec")));
}

// A setup program's exit code is read: 3010 and 1641 ask for a restart, which is passed
// on (and logged), never performed; any other code is an ordinary end.
TEST_F(SetupRunnerTest, RestartRequestsAreReadFromTheExitCode) {
    const struct {
        const char* exitWord;
        bool restart;
    } cases[] = {
        {"exit=0", false},
        {"exit=1", false},
#ifdef _WIN32
        // Linux exit statuses stop at 255.
        {"exit=3010", true},
        {"exit=1641", true},
#endif
    };
    AddProgram(L"setup.exe");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exitWord);
        // Only the lines are cleared, so lines.back() belongs to this case while events keep
        // accumulating.
        events_.ClearLines();
        // substr(5) drops "exit=", leaving the code, e.g. "3010" for the restart message.
        const std::wstring code = text::Utf8ToWide(c.exitWord).substr(5);
        const InstallPlan plan = {
            Package(L"setup.exe", L"code.rec " + text::Utf8ToWide(c.exitWord))};
        InstallStepContext step{context_, plan, journal_};
        const SetupResults results = RunSetupPrograms(step);
        EXPECT_TRUE(results.notStarted.empty());
        EXPECT_EQ(results.restartRequested, c.restart);
        const auto lines = events_.Lines();
        ASSERT_FALSE(lines.empty());
        if (c.restart) {
            EXPECT_EQ(lines.back(), L"setup.exe 要求重新启动计算机（退出码" + code + L"）");
        } else {
            EXPECT_EQ(lines.back(), L"setup.exe 后台安装完毕");
        }
    }
}

}  // namespace
