#include "install/uninstall_registration.h"

#include <algorithm>
#include <cstdint>
#include <cwctype>
#include <vector>

#include "app/path_ops.h"
#include "app/text_compare.h"
#include "platform/directory.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "platform/uninstall_registry.h"

namespace {

constexpr wchar_t kUninstaller[] = L"unins000.exe";

// A line break inside a service value would start a line of its own in install.ini and
// could forge keys or whole [Item] sections for the uninstaller: it becomes a blank.
std::wstring OneLine(std::wstring value) {
    for (auto& c : value)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    return value;
}

std::wstring UninstallerPath(const std::wstring& dir) {
    return dir + kPathSeparator + kUninstaller;
}

// Links are not followed: what they point at is not part of the installation, and a link
// to a parent would never end. Deeper levels than any real installation are not counted.
int64_t TreeBytes(const std::wstring& dir, int depth) {
    std::vector<platform::DirectoryEntry> entries;
    if (depth > 64 || !platform::ListDirectory(dir, L"*", entries))
        return 0;
    int64_t total = 0;
    for (const auto& entry : entries) {
        if (entry.isSymlink)
            continue;
        const std::wstring path = dir + kPathSeparator + entry.name;
        if (entry.isDirectory) {
            total += TreeBytes(path, depth + 1);
            continue;
        }
        platform::File file;
        if (file.Open(path, platform::File::Mode::Read))
            total += std::max<int64_t>(0, file.Size());
    }
    return total;
}

}  // namespace

uint32_t DirectorySizeKiB(const std::wstring& dir) {
    const int64_t kib = (TreeBytes(dir, 0) + 1023) / 1024;
    return static_cast<uint32_t>(std::min<int64_t>(kib, UINT32_MAX));
}

std::wstring QuietUninstallString(const ServiceRecord& company, const std::wstring& uninstaller) {
    const auto given = company.find(L"QuietUninstallSwitch");
    const std::wstring silentSwitch = given == company.end() ? L"/SILENT" : given->second;
    if (silentSwitch.empty())
        return {};
    return text::Format(L"\"%s\" %s", uninstaller, silentSwitch);
}

std::wstring InstallRecordPath(const std::wstring& uninstallDir) {
    return uninstallDir + kPathSeparator + L"install.ini";
}

std::wstring UninstallDirectory(const std::wstring& setupDir, const InstallPlan& plan) {
    std::wstring dir = setupDir;
    for (const auto& entry : plan) {
        const std::wstring name = FieldOf(entry, L"filename");
        if (EqualsNoCase(name, L"unins000.rar") || EqualsNoCase(name, L"unins000.zip"))
            dir = JoinPath(setupDir, FieldOf(entry, L"rarpath"));
    }
    return dir;
}

std::string BuildInstallRecord(const ServiceRecord& company, const std::wstring& setupDir,
                               const InstallPlan& plan) {
    std::string out;
    const auto line = [&out](const std::wstring& text) {
        out += text::WideToSystem(OneLine(text));
        out += "\r\n";
    };
    line(L"[InstallInfo]");
    line(text::Format(L"DisplayName=%s", FieldOf(company, L"DisplayName")));
    line(text::Format(L"InstallDate=%s", FieldOf(company, L"InstallDate")));
    line(text::Format(L"Publisher=%s", FieldOf(company, L"Publisher")));
    line(text::Format(L"ItemCount=%d", static_cast<int>(plan.size())));
    line(L"");
    int number = 0;
    for (const auto& entry : plan) {
        const std::wstring fileName = FieldOf(entry, L"filename");
        // Setup programs are never deleted by the uninstaller.
        const std::wstring allowDelete = fileName.find(L".exe") != std::wstring::npos
                                             ? std::wstring(L"N")
                                             : FieldOf(entry, L"haveexistsdown");
        line(text::Format(L"[Item%d]", ++number));
        line(text::Format(L"FileName=%s", fileName));
        line(text::Format(L"Dir=%s", JoinPath(setupDir, FieldOf(entry, L"rarpath"))));
        line(text::Format(L"AllowDel=%s", allowDelete));
        line(L"");
    }
    return out;
}

void RegisterInstallation(InstallStepContext& step) {
    CInstallContext& context = step.context;
    const std::wstring setupDir = context.GetParam(L"SetupFullPath");
    const std::wstring uninstallDir = UninstallDirectory(setupDir, step.plan);
    context.SetParam(L"UninstallPath", uninstallDir);

    ServiceRecord company;
    std::wstring resultText;
    if (!context.CompanyName(company, resultText)) {
        context.Log(L"未取得卸载信息，不注册卸载：%s", resultText);
        return;
    }

    // An entry whose uninstaller is missing could never be removed from the list of
    // installed programs, and install.ini is only read by that uninstaller.
    const std::wstring uninstaller = UninstallerPath(uninstallDir);
    if (!platform::PathExists(uninstaller) || platform::IsDirectory(uninstaller)) {
        context.Log(L"卸载程序%s不存在，不注册卸载信息", uninstaller);
        return;
    }
    platform::UninstallEntry entry;
    entry.displayName = FieldOf(company, L"DisplayName");
    entry.displayVersion = context.GetParam(L"DisplayVersion");
    entry.installDate = FieldOf(company, L"InstallDate");
    entry.publisher = FieldOf(company, L"Publisher");
    entry.installLocation = setupDir;
    entry.uninstallString = text::Format(L"\"%s\"", uninstaller);
    entry.quietUninstallString = QuietUninstallString(company, uninstaller);
    // The last step of the run: everything the installation put there is in place.
    entry.estimatedSize = DirectorySizeKiB(setupDir);
    // The installer can neither change nor repair an installation; only remove it.
    entry.noModify = 1;
    entry.noRepair = 1;
    const std::wstring keyName = entry.displayName + L"_is1";
    if (!platform::WriteUninstallEntry(keyName, entry))
        context.Log(L"注册卸载信息失败：%s", platform::UninstallEntryLocation(keyName));

    const std::wstring recordPath = InstallRecordPath(uninstallDir);
    if (!platform::WriteWholeFile(recordPath, BuildInstallRecord(company, setupDir, step.plan)))
        context.Log(L"写入文件失败：%s", recordPath);
}
