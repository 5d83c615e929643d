// Rewriting the runtime section of installed programs' .config files.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/path_ops.h"
#include "download/proxy_router.h"
#include "finish_test_support.h"
#include "install/runtime_config_patcher.h"
#include "platform/file.h"
#include "platform/file_system.h"

namespace {

// The two texts differ only in the startup tag's attribute and the supportedRuntime version, the
// pieces the patcher swaps. The CRLF endings and everything around them must come through
// unchanged.
const std::string kNet20Config =
    "<?xml version=\"1.0\"?>\r\n"
    "<configuration>\r\n"
    "  <startup>\r\n"
    "    <supportedRuntime version=\"v2.0.50727\"/>\r\n"
    "  </startup>\r\n"
    "</configuration>\r\n";
const std::string kNet40Config =
    "<?xml version=\"1.0\"?>\r\n"
    "<configuration>\r\n"
    "  <startup useLegacyV2RuntimeActivationPolicy=\"true\">\r\n"
    "    <supportedRuntime version=\"v4.0\"/>\r\n"
    "  </startup>\r\n"
    "</configuration>\r\n";

// The runtime a patch writes follows events.choice, which each test sets before calling. The
// events object also collects the lines the patcher reports, so tests compare them as a list.
class RuntimeConfigPatcher : public ::testing::Test {
  protected:
    ScopedTempDir dir;
    LoopbackService service;
    CInstallContext context{ProxyRouter::Instance(), {service.Address()}, dir / L"Install.log"};
    RecordingEvents events;
    RunJournal journal{events};
    InstallPlan plan;
    // Members are built in declaration order, so step must come after context, plan and journal to
    // bind to initialized objects.
    InstallStepContext step{context, plan, journal};

    std::wstring SetupDir() const { return dir / L"setup"; }
    // Writes the bytes under the setup folder, creating the folders the path needs, and returns
    // the full path for later reads and log comparisons.
    std::wstring Put(const std::wstring& relative, const std::string& content) {
        const std::wstring path = JoinPath(SetupDir(), relative);
        EXPECT_TRUE(EnsureDirectory(path));
        EXPECT_TRUE(platform::WriteWholeFile(path, content));
        return path;
    }
};

// The cases show the swap is an exact text replacement. A UTF-8 mark and non-ASCII bytes ahead of
// the block stay. A startup tag with an extra space, or a supportedRuntime carrying another
// attribute, is not matched. Two copies of the block are both rewritten.
TEST_F(RuntimeConfigPatcher, RewritesOnlyTheExactTextsInBothDirections) {
    const std::string bom = "\xEF\xBB\xBF";
    const std::string chinese = "<!-- \xE8\xBF\x90\xE8\xA1\x8C -->\n";  // UTF-8 comment
    const std::string variant =
        "<startup >\n<supportedRuntime version=\"v2.0.50727\" sku=\"x\"/>\n<startup/>\n";
    struct Case {
        const char* what;
        RuntimeChoice choice;
        std::string before;
        std::string after;
    } cases[] = {
        {"to 4.0", RuntimeChoice::Net40, kNet20Config, kNet40Config},
        {"back to 2.0", RuntimeChoice::Net20, kNet40Config, kNet20Config},
        {"already 4.0", RuntimeChoice::Net40, kNet40Config, kNet40Config},
        {"mark and UTF-8 kept", RuntimeChoice::Net40, bom + chinese + kNet20Config,
         bom + chinese + kNet40Config},
        {"variants untouched", RuntimeChoice::Net40, variant, variant},
        {"every occurrence", RuntimeChoice::Net20, kNet40Config + kNet40Config,
         kNet20Config + kNet20Config},
    };
    // Every case reuses the same file name, so Put overwrites the previous case's result before
    // the patch runs.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::wstring path = Put(L"app.exe.config", c.before);
        events.choice = c.choice;
        events.ClearLines();
        EXPECT_TRUE(PatchConfigFile(path, step));
        EXPECT_EQ(ReadBytes(path), c.after);
        // A successful call logs exactly these two lines, even when the text already matched, as
        // in the already 4.0 case.
        EXPECT_EQ(events.Lines(),
                  (std::vector<std::wstring>{L"修改文件：" + path, L"修改文件成功"}));
        // A second run with the same choice changes nothing.
        EXPECT_TRUE(PatchConfigFile(path, step));
        EXPECT_EQ(ReadBytes(path), c.after);
    }
}

// The patcher's own temporary file must not replace or delete an existing file that carries the
// .tmp suffix next to the target.
TEST_F(RuntimeConfigPatcher, AFileNamedLikeTheTemporaryOneIsLeftAlone) {
    const std::wstring path = Put(L"app.exe.config", kNet20Config);
    const std::wstring userFile = Put(L"app.exe.config.tmp", "the user's own file");
    events.choice = RuntimeChoice::Net40;

    EXPECT_TRUE(PatchConfigFile(path, step));
    EXPECT_EQ(ReadBytes(path), kNet40Config);
    EXPECT_EQ(ReadBytes(userFile), "the user's own file");
}

TEST_F(RuntimeConfigPatcher, DefaultChoiceTouchesAndLogsNothing) {
    const std::wstring path = Put(L"app.exe.config", kNet20Config);
    events.choice = RuntimeChoice::Default;
    EXPECT_TRUE(PatchConfigFile(path, step));
    // With the Default choice the call returns true and logs nothing, even for a path that does
    // not exist.
    EXPECT_TRUE(PatchConfigFile(dir / L"missing.config", step));
    EXPECT_EQ(ReadBytes(path), kNet20Config);
    EXPECT_TRUE(events.Lines().empty());
}

TEST_F(RuntimeConfigPatcher, MissingFileIsReported) {
    events.choice = RuntimeChoice::Net40;
    const std::wstring path = dir / L"missing.exe.config";
    // A missing file under a real choice fails after logging its path and an open failure, and the
    // patcher does not create the file.
    EXPECT_FALSE(PatchConfigFile(path, step));
    EXPECT_EQ(events.Lines(), (std::vector<std::wstring>{L"修改文件：" + path, L"打开文件失败"}));
    EXPECT_FALSE(platform::PathExists(path));
}

// The patcher rejects this file rather than treat it as narrow text. The log starts with the path
// but does not end with success, and the bytes stay as written.
TEST_F(RuntimeConfigPatcher, Utf16FileIsLeftWhole) {
    // "<startup>" in UTF-16 LE with its mark: cutting at the first zero byte would leave
    // two bytes of the file.
    std::string utf16 = "\xFF\xFE";
    // Each ASCII character is followed by a zero byte, which is its UTF-16 LE form.
    for (const char c : std::string("<startup>\r\n<supportedRuntime version=\"v2.0.50727\"/>"))
        utf16 += std::string{c, '\0'};
    const std::wstring path = Put(L"wide.exe.config", utf16);
    events.choice = RuntimeChoice::Net40;
    EXPECT_FALSE(PatchConfigFile(path, step));
    EXPECT_EQ(ReadBytes(path), utf16);
    ASSERT_FALSE(events.Lines().empty());
    EXPECT_EQ(events.Lines().front(), L"修改文件：" + path);
    EXPECT_NE(events.Lines().back(), L"修改文件成功");
}

// The main program comes from the exe key of config\name.ini under SetupFullPath. The appexe
// answer adds one file per record, built from path and exename, where an empty path means the
// setup folder itself. The expected log shows the main program is patched first, then the list in
// answer order.
TEST_F(RuntimeConfigPatcher, PatchesTheMainProgramAndTheServiceList) {
    context.SetParam(L"SetupFullPath", SetupDir());
    Put(L"config\\name.ini", "[Name]\r\nexe=bin\\main.exe\r\n");
    const std::wstring mainConfig = Put(L"bin\\main.exe.config", kNet20Config);
    const std::wstring toolConfig = Put(L"tools\\tool.exe.config", kNet20Config);
    const std::wstring rootConfig = Put(L"root.exe.config", kNet20Config);
    service.Answer("appexe",
                   "OK[{'path':'tools','exename':'tool.exe'},{'path':'','exename':'root.exe'}]");
    events.choice = RuntimeChoice::Net40;

    PatchRuntimeConfigs(step);

    for (const auto& path : {mainConfig, toolConfig, rootConfig})
        EXPECT_EQ(ReadBytes(path), kNet40Config);
    EXPECT_EQ(events.Lines(),
              (std::vector<std::wstring>{L"修改文件：" + mainConfig, L"修改文件成功",
                                         L"修改文件：" + toolConfig, L"修改文件成功",
                                         L"修改文件：" + rootConfig, L"修改文件成功"}));
}

// Both the name.ini entry and each appexe record reach outside the setup folder through "..". Each
// is refused with an install-log line, and none of them produces an event.
TEST_F(RuntimeConfigPatcher, FilesOutsideTheInstallDirectoryAreNeverRewritten) {
    context.SetParam(L"SetupFullPath", SetupDir());
    Put(L"config\\name.ini", "[Name]\r\nexe=..\\outside.exe\r\n");
    const std::wstring outside = dir / L"outside.exe.config";
    ASSERT_TRUE(platform::WriteWholeFile(outside, kNet20Config));
    service.Answer("appexe",
                   "OK[{'path':'..','exename':'outside.exe'},"
                   "{'path':'','exename':'../outside.exe'}]");
    events.choice = RuntimeChoice::Net40;

    PatchRuntimeConfigs(step);

    EXPECT_EQ(ReadBytes(outside), kNet20Config);
    EXPECT_TRUE(events.Lines().empty());
    // One line per refusal: name.ini's and the two of the service's list.
    const std::wstring log = ReadLog(dir / L"Install.log");
    size_t refusals = 0;
    // Each search restarts one character past the previous hit, counting every occurrence of the
    // refusal text in the log.
    for (size_t at = log.find(L"拒绝修改文件"); at != std::wstring::npos;
         at = log.find(L"拒绝修改文件", at + 1))
        ++refusals;
    EXPECT_EQ(refusals, 3u) << log;
}

// An ER answer to appexe leaves the listed files unpatched without stopping the run. Only the
// attempt on the nameless main program appears in events.
TEST_F(RuntimeConfigPatcher, MissingNameFileAndFailedListAreLoggedAndSurvived) {
    context.SetParam(L"SetupFullPath", SetupDir());
    const std::wstring rootConfig = Put(L"root.exe.config", kNet20Config);
    service.Answer("appexe", "ER no list");
    events.choice = RuntimeChoice::Net40;

    PatchRuntimeConfigs(step);

    // Without name.ini the main program's file is "<setup>\.config", which does not exist.
    const std::wstring nameless = JoinPath(SetupDir(), L"") + L".config";
    EXPECT_EQ(events.Lines(),
              (std::vector<std::wstring>{L"修改文件：" + nameless, L"打开文件失败"}));
    EXPECT_EQ(ReadBytes(rootConfig), kNet20Config);
}

// With Default, neither the main program nor the listed file is patched, and no event is emitted.
TEST_F(RuntimeConfigPatcher, DefaultChoiceSkipsEveryFile) {
    context.SetParam(L"SetupFullPath", SetupDir());
    Put(L"config\\name.ini", "[Name]\r\nexe=main.exe\r\n");
    const std::wstring mainConfig = Put(L"main.exe.config", kNet20Config);
    service.Answer("appexe", "OK[{'path':'','exename':'main.exe'}]");
    events.choice = RuntimeChoice::Default;

    PatchRuntimeConfigs(step);

    EXPECT_EQ(ReadBytes(mainConfig), kNet20Config);
    EXPECT_TRUE(events.Lines().empty());
}

}  // namespace
