// Uninstall registration and the install record.
#include <gtest/gtest.h>

#include <string>

#include "app/path_ops.h"
#include "download/proxy_router.h"
#include "finish_test_support.h"
#include "install/uninstall_registration.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "platform/uninstall_registry.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace {

// Builds a plan entry from the three keys registration reads; haveexistsdown defaults to "Y".
PackageEntry Entry(const std::wstring& fileName, const std::wstring& rarPath,
                   const std::wstring& haveExistsDown = L"Y") {
    return {{L"filename", fileName}, {L"rarpath", rarPath}, {L"haveexistsdown", haveExistsDown}};
}

// The cases show the directory is the setup path joined with the rarpath of the last entry whose
// whole file name is unins000.zip or unins000.rar, compared without case. With no such entry it is
// the setup path itself. An empty rarpath still goes through JoinPath instead of falling back to
// the setup path.
TEST(UninstallDirectory, FollowsTheLastUninstallerPackage) {
    const std::wstring setup = L"C:\\App";
    struct Case {
        const char* what;
        InstallPlan plan;
        std::wstring expected;
    } cases[] = {
        {"no uninstaller package", {Entry(L"a.zip", L"bin")}, setup},
        {"zip",
         {Entry(L"a.zip", L"bin"), Entry(L"unins000.zip", L"uninst")},
         JoinPath(setup, L"uninst")},
        {"rar in capitals", {Entry(L"UNINS000.RAR", L"u")}, JoinPath(setup, L"u")},
        {"later match wins",
         {Entry(L"unins000.zip", L"one"), Entry(L"Unins000.Rar", L"two")},
         JoinPath(setup, L"two")},
        {"whole name only",
         {Entry(L"unins000.zip.bak", L"x"), Entry(L"my-unins000.zip", L"y")},
         setup},
        {"empty rarpath", {Entry(L"unins000.zip", L"")}, JoinPath(setup, L"")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(UninstallDirectory(setup, c.plan), c.expected) << c.what;
}

// A QuietUninstallSwitch field replaces the default /SILENT. If it is present but empty, there is
// no quiet string at all, whereas a missing field means /SILENT. The uninstaller path is always
// quoted.
TEST(QuietUninstallString, TakesTheCatalogsSwitch) {
    const std::wstring uninstaller = L"C:\\App\\unins000.exe";
    const struct {
        const char* what;
        ServiceRecord company;
        std::wstring expected;
    } cases[] = {
        {"no switch named", {{L"DisplayName", L"App"}}, L"\"C:\\App\\unins000.exe\" /SILENT"},
        {"a switch of its own",
         {{L"QuietUninstallSwitch", L"/VERYSILENT /NORESTART"}},
         L"\"C:\\App\\unins000.exe\" /VERYSILENT /NORESTART"},
        {"no silent switch at all", {{L"QuietUninstallSwitch", L""}}, L""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QuietUninstallString(c.company, uninstaller), c.expected) << c.what;
}

// A missing root and a tree of empty directories both count 0. After the second file the total is
// 1025 bytes, which rounds up to 2 KiB.
TEST(DirectorySizeKiB, CountsEveryFileBelowRoundedUp) {
    ScopedTempDir dir;
    const std::wstring root = dir / L"app";
    EXPECT_EQ(DirectorySizeKiB(root), 0u);  // missing
    // EnsureDirectory is also handed file paths (see AddUninstaller), so the trailing separator is
    // what makes "b" itself get created.
    ASSERT_TRUE(EnsureDirectory(JoinPath(JoinPath(root, L"a"), L"b") + kPathSeparator));
    EXPECT_EQ(DirectorySizeKiB(root), 0u);  // only directories
    ASSERT_TRUE(platform::WriteWholeFile(JoinPath(root, L"top.bin"), std::string(1024, 't')));
    EXPECT_EQ(DirectorySizeKiB(root), 1u);
    ASSERT_TRUE(platform::WriteWholeFile(
        JoinPath(JoinPath(JoinPath(root, L"a"), L"b"), L"deep.bin"), std::string(1, 'd')));
    EXPECT_EQ(DirectorySizeKiB(root), 2u);
}

// Each test gets its own temp directory, a loopback catalog service whose answers it sets with
// Answer, and Install.log inside the temp directory. IsolatedUserFolders keeps entry files of the
// Linux build under the temp directory. A test that writes an uninstall entry sets keyName so
// TearDown can remove it.
class Registration : public ::testing::Test {
  protected:
    ScopedTempDir dir;
    LoopbackService service;
    // Members are initialized in declaration order, so dir and service exist before the context
    // uses them, and context, plan and journal exist before step.
    CInstallContext context{ProxyRouter::Instance(), {service.Address()}, dir / L"Install.log"};
    RecordingEvents events;
    RunJournal journal{events};
    InstallPlan plan;
    InstallStepContext step{context, plan, journal};
    IsolatedUserFolders folders{dir.path()};
    std::wstring keyName;

    void SetUp() override {
        // The install directory has a non-ASCII name so the system code page conversion is
        // exercised. Its uninst subdirectory exists before any test body runs.
        context.SetParam(L"SetupFullPath", dir / L"应用");
        ASSERT_TRUE(EnsureDirectory(JoinPath(dir / L"应用", L"uninst") + kPathSeparator));
    }
    // Puts an uninstaller into the uninstall directory `rarPath` of the install directory.
    void AddUninstaller(const std::wstring& rarPath) {
        const std::wstring uninstaller =
            JoinPath(JoinPath(dir / L"应用", rarPath), L"unins000.exe");
        // Given the file path, EnsureDirectory creates the directories above it.
        ASSERT_TRUE(EnsureDirectory(uninstaller));
        ASSERT_TRUE(platform::WriteWholeFile(uninstaller, "uninstaller"));
    }
    void TearDown() override {
        if (!keyName.empty()) {
            EXPECT_TRUE(platform::RemoveUninstallEntry(keyName));
        }
    }
};

// Three entries cover a non-exe with haveexistsdown "n", an exe with "Y", and the uninstaller
// package whose rarpath selects the uninstall directory.
TEST_F(Registration, WritesTheEntryAndTheRecordOfThreePackages) {
    const std::wstring setup = dir / L"应用";
    plan = {Entry(L"数据.zip", L"data", L"n"), Entry(L"setup.exe", L"", L"Y"),
            Entry(L"unins000.zip", L"uninst", L"Y")};
    service.Answer("companyname",
                   "OK[{'DisplayName':'测试应用 installer-test','InstallDate':'2024-05-01',"
                   "'Publisher':'维诺公司'}]");
    keyName = L"测试应用 installer-test_is1";
    // Clears any entry left from an earlier run, so the read-back below sees only this run's
    // values.
    platform::RemoveUninstallEntry(keyName);
    AddUninstaller(L"uninst");
    context.SetParam(L"DisplayVersion", L"2.1.0");
    // 3000 bytes of data beside the 11 of the uninstaller: 3 KiB, rounded up.
    ASSERT_TRUE(EnsureDirectory(JoinPath(setup, L"data") + kPathSeparator));
    ASSERT_TRUE(platform::WriteWholeFile(JoinPath(JoinPath(setup, L"data"), L"a.bin"),
                                         std::string(3000, 'a')));

    RegisterInstallation(step);

    const std::wstring uninstallDir = JoinPath(setup, L"uninst");
    EXPECT_EQ(context.GetParam(L"UninstallPath"), uninstallDir);

    platform::UninstallEntry entry;
    ASSERT_TRUE(platform::ReadUninstallEntry(keyName, entry))
        << platform::UninstallEntryLocation(keyName);
    const std::wstring uninstaller = uninstallDir + kPathSeparator + L"unins000.exe";
    EXPECT_EQ(entry.displayName, L"测试应用 installer-test");
    EXPECT_EQ(entry.installDate, L"2024-05-01");
    EXPECT_EQ(entry.publisher, L"维诺公司");
    EXPECT_EQ(entry.installLocation, setup);
    // UninstallString is the quoted path alone. The quiet form adds /SILENT because the catalog
    // answer names no switch.
    EXPECT_EQ(entry.uninstallString, L"\"" + uninstaller + L"\"");
    EXPECT_EQ(entry.quietUninstallString, L"\"" + uninstaller + L"\" /SILENT");
    EXPECT_EQ(entry.displayVersion, L"2.1.0");
    EXPECT_EQ(entry.estimatedSize, 3u);
    EXPECT_EQ(entry.noModify, 1u);
    EXPECT_EQ(entry.noRepair, 1u);

    // The record is one [InstallInfo] section with the three catalog fields and ItemCount, then
    // one [ItemN] per plan entry numbered from 1. Each item has Dir as the setup path joined with
    // its rarpath, and lines end in CRLF with a blank line after each section. AllowDel copies
    // haveexistsdown, except that setup.exe's "Y" becomes "N".
    const std::wstring expected =
        L"[InstallInfo]\r\n"
        L"DisplayName=测试应用 installer-test\r\n"
        L"InstallDate=2024-05-01\r\n"
        L"Publisher=维诺公司\r\n"
        L"ItemCount=3\r\n"
        L"\r\n"
        L"[Item1]\r\nFileName=数据.zip\r\nDir=" +
        JoinPath(setup, L"data") +
        L"\r\nAllowDel=n\r\n\r\n"
        L"[Item2]\r\nFileName=setup.exe\r\nDir=" +
        JoinPath(setup, L"") +
        L"\r\nAllowDel=N\r\n\r\n"
        L"[Item3]\r\nFileName=unins000.zip\r\nDir=" +
        uninstallDir + L"\r\nAllowDel=Y\r\n\r\n";
    // The record file holds system code page bytes rather than UTF-16, so the comparison converts
    // the expected text the same way.
    const std::string record = ReadBytes(uninstallDir + kPathSeparator + L"install.ini");
    EXPECT_EQ(record, text::WideToSystem(expected));
    // Chinese names survive the system code page (936 under Wine, UTF-8 on Linux).
    EXPECT_NE(text::SystemToWide(record).find(L"维诺公司"), std::wstring::npos);
    // A '?' would mark a character the conversion could not map.
    EXPECT_EQ(record.find('?'), std::string::npos);
}

// An uninstaller without a silent switch gets no QuietUninstallString, also where an
// earlier installation's entry had one.
TEST_F(Registration, AnUninstallerWithoutSilentSwitchHasNoQuietString) {
    // An earlier entry with a quiet string is written first, to show registration clears that
    // value rather than keeping it.
    keyName = L"无静默 installer-test_is1";
    platform::UninstallEntry earlier;
    earlier.displayName = L"无静默 installer-test";
    earlier.quietUninstallString = L"\"old\" /SILENT";
    ASSERT_TRUE(platform::WriteUninstallEntry(keyName, earlier));
    service.Answer("companyname",
                   "OK[{'DisplayName':'无静默 installer-test','Publisher':'P',"
                   "'QuietUninstallSwitch':''}]");
    // The plan is empty, so the uninstall directory is the install directory itself and the
    // uninstaller goes there.
    AddUninstaller(L"");

    RegisterInstallation(step);

    platform::UninstallEntry entry;
    ASSERT_TRUE(platform::ReadUninstallEntry(keyName, entry));
    EXPECT_EQ(entry.uninstallString, L"\"" + (dir / L"应用") + kPathSeparator + L"unins000.exe\"");
    EXPECT_EQ(entry.quietUninstallString, L"");
    EXPECT_EQ(entry.displayVersion, L"");  // no getver asked in this run
}

// Calls BuildInstallRecord directly with a hand-made catalog record, without the service or the
// registry.
TEST_F(Registration, ExeNamesAreNeverDeletableAndLineBreaksCannotForgeItems) {
    // "tool.exe.zip" with "Y" still gets AllowDel=N, so ".exe" anywhere in the name counts, not
    // only as its ending.
    plan = {Entry(L"tool.exe.zip", L"t", L"Y"), Entry(L"a.EXE", L"a", L"Y")};
    ServiceRecord company{{L"DisplayName", L"App\r\n[Item9]\r\nDir=C:\\Windows"},
                          {L"InstallDate", L"d"},
                          {L"Publisher", L"p"}};
    const std::wstring record = text::SystemToWide(BuildInstallRecord(company, L"C:\\App", plan));
    EXPECT_NE(record.find(L"[Item1]\r\nFileName=tool.exe.zip\r\nDir=" + JoinPath(L"C:\\App", L"t") +
                          L"\r\nAllowDel=N\r\n"),
              std::wstring::npos);
    // ".exe" is matched with its case: "a.EXE" keeps its haveexistsdown value.
    EXPECT_NE(
        record.find(L"FileName=a.EXE\r\nDir=" + JoinPath(L"C:\\App", L"a") + L"\r\nAllowDel=Y\r\n"),
        std::wstring::npos);
    // The CR and the LF of each break become one space each, so the injected "[Item9]" stays
    // inside the DisplayName line and never starts a section.
    EXPECT_NE(record.find(L"DisplayName=App  [Item9]  Dir=C:\\Windows\r\n"), std::wstring::npos);
    EXPECT_EQ(record.find(L"\r\n[Item9]"), std::wstring::npos);
}

// An "ER" answer yields no catalog record, so nothing is registered. UninstallPath is still set
// from the plan.
TEST_F(Registration, FailedCompanyNameWritesNothingButSetsThePath) {
    plan = {Entry(L"unins000.rar", L"uninst")};
    service.Answer("companyname", "ER unknown application");

    RegisterInstallation(step);

    const std::wstring uninstallDir = JoinPath(dir / L"应用", L"uninst");
    EXPECT_EQ(context.GetParam(L"UninstallPath"), uninstallDir);
    EXPECT_FALSE(platform::PathExists(uninstallDir + kPathSeparator + L"install.ini"));
#ifndef _WIN32
    // On this build, entry files live under the temp directory's data folder (see the last test),
    // so its absence shows no entry was written.
    EXPECT_FALSE(platform::PathExists(dir / L"data"));
#endif
}

TEST_F(Registration, UnwritableRecordIsLogged) {
    plan = {Entry(L"unins000.zip", L"uninst")};
    service.Answer(
        "companyname",
        "OK[{'DisplayName':'installer-test-unwritable','InstallDate':'','Publisher':''}]");
    // Set so that TearDown removes the uninstall entry this run leaves.
    keyName = L"installer-test-unwritable_is1";
    AddUninstaller(L"uninst");
    // A directory named install.ini takes the record's place, so writing the file fails and only
    // the log shows it.
    ASSERT_TRUE(EnsureDirectory(JoinPath(JoinPath(dir / L"应用", L"uninst"), L"install.ini") +
                                kPathSeparator));

    RegisterInstallation(step);

    EXPECT_NE(ReadLog(dir / L"Install.log").find(L"写入文件失败"), std::wstring::npos);
}

TEST_F(Registration, WithoutItsUninstallerNothingIsRegistered) {
    // The uninstaller's package failed: an entry would point at nothing and could never
    // be removed from the list of installed programs.
    plan = {Entry(L"app.zip", L""), Entry(L"unins000.zip", L"uninst")};
    service.Answer("companyname",
                   "OK[{'DisplayName':'installer-test-missing','InstallDate':'','Publisher':''}]");
    // Cleared first so that the failed read below reflects this run alone.
    platform::RemoveUninstallEntry(L"installer-test-missing_is1");

    RegisterInstallation(step);

    const std::wstring uninstallDir = JoinPath(dir / L"应用", L"uninst");
    // The path is set even though registration stops for lack of the uninstaller.
    EXPECT_EQ(context.GetParam(L"UninstallPath"), uninstallDir);
    platform::UninstallEntry entry;
    EXPECT_FALSE(platform::ReadUninstallEntry(L"installer-test-missing_is1", entry));
    EXPECT_FALSE(platform::PathExists(uninstallDir + kPathSeparator + L"install.ini"));
    EXPECT_NE(ReadLog(dir / L"Install.log")
                  .find(uninstallDir + kPathSeparator + L"unins000.exe不存在，不注册卸载信息"),
              std::wstring::npos);
}

#ifdef _WIN32
// A volatile key only takes volatile children: a non-volatile subkey proves that the
// entry itself outlives a restart.
TEST_F(Registration, RegistryEntryIsNonVolatile) {
    keyName = L"installer-test-volatility_is1";
    platform::UninstallEntry entry;
    entry.displayName = L"installer-test-volatility";
    ASSERT_TRUE(platform::WriteUninstallEntry(keyName, entry));
    // The probe key sits directly under the entry in HKLM, so the test needs rights to write
    // there.
    const std::wstring child =
        L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + keyName + L"\\probe";
    HKEY key = nullptr;
    const LSTATUS status =
        RegCreateKeyExW(HKEY_LOCAL_MACHINE, child.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, &key, nullptr);
    EXPECT_EQ(status, ERROR_SUCCESS);
    if (key != nullptr)
        RegCloseKey(key);
    // Only the probe is deleted here; TearDown removes the entry itself.
    RegDeleteKeyW(HKEY_LOCAL_MACHINE, child.c_str());
}
#else
TEST_F(Registration, LinuxEntryFileLivesBelowTheDataDirectory) {
    // Each '/' of the name becomes '_' in the file name, so "a/../b_is1" maps to "a_.._b_is1.ini"
    // in the uninstall folder below the isolated data directory.
    keyName = L"a/../b_is1";
    platform::UninstallEntry entry;
    entry.displayName = L"a/../b";
    entry.uninstallString = L"\"/opt/app/unins000.exe\"";
    ASSERT_TRUE(platform::WriteUninstallEntry(keyName, entry));
    // The "/" of a service-given name cannot lead out of the entry directory.
    EXPECT_EQ(platform::UninstallEntryLocation(keyName),
              dir / L"data/installer/uninstall/a_.._b_is1.ini");
    EXPECT_TRUE(platform::PathExists(platform::UninstallEntryLocation(keyName)));
    platform::UninstallEntry read;
    ASSERT_TRUE(platform::ReadUninstallEntry(keyName, read));
    EXPECT_EQ(read.uninstallString, entry.uninstallString);
}
#endif

}  // namespace
