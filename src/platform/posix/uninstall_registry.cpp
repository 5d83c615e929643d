/*
 * Keeps uninstall entries as one INI file per key name below the user's data directory, with every
 * value in the [Uninstall] section. Two tables of member pointers map value names to the entry's
 * text and number fields, so the write and the read walk the same names. A write builds the whole
 * document, stores it in a temporary file and moves it over the entry's file. A read starts from a
 * blank entry, so values absent from the file come back empty or zero. Each function first derives
 * the file path and fails when no data directory is known.
 */
#include "platform/uninstall_registry.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/posix/ini_text.h"
#include "platform/text_codec.h"

namespace platform {

namespace {

constexpr const char kSection[] = "Uninstall";

// Pairs an INI value name with a pointer to the entry member it holds, so one loop serves every
// text value.
struct NamedValue {
    const char* name;
    std::wstring UninstallEntry::*member;
};

// The same pairing for the 32-bit number members.
struct NamedNumber {
    const char* name;
    uint32_t UninstallEntry::*member;
};

// Numbers are kept as decimal text.
constexpr NamedNumber kNumbers[] = {
    {"EstimatedSize", &UninstallEntry::estimatedSize},
    {"NoModify", &UninstallEntry::noModify},
    {"NoRepair", &UninstallEntry::noRepair},
};

// Text values; an empty one is left out when the entry is written.
constexpr NamedValue kValues[] = {
    {"DisplayName", &UninstallEntry::displayName},
    {"DisplayVersion", &UninstallEntry::displayVersion},
    {"InstallDate", &UninstallEntry::installDate},
    {"Publisher", &UninstallEntry::publisher},
    {"InstallLocation", &UninstallEntry::installLocation},
    {"UninstallString", &UninstallEntry::uninstallString},
    {"QuietUninstallString", &UninstallEntry::quietUninstallString},
};

// $XDG_DATA_HOME when it is an absolute path, otherwise ~/.local/share.
std::string DataHome() {
    const char* xdg = std::getenv("XDG_DATA_HOME");
    // A relative XDG_DATA_HOME is ignored; a relative or unset HOME then leaves no data home at
    // all.
    if (xdg != nullptr && xdg[0] == '/')
        return xdg;
    const char* home = std::getenv("HOME");
    if (home == nullptr || home[0] != '/')
        return {};
    return std::string(home) + "/.local/share";
}

std::string EntryDirectory() {
    const std::string home = DataHome();
    // Empty when no data home is known, which makes EntryFile empty as well.
    return home.empty() ? std::string() : home + "/installer/uninstall";
}

// The name comes from the install service: a "/" would lead out of the directory.
std::string EntryFile(const std::wstring& keyName) {
    const std::string dir = EntryDirectory();
    if (dir.empty())
        return {};
    std::string name = text::WideToSystem(keyName);
    // A key name a/b_is1 gives the file a_b_is1.ini.
    for (auto& c : name)
        if (c == '/' || c == '\0')
            c = '_';
    return dir + "/" + name + ".ini";
}

bool MakeDirectories(const std::string& dir) {
    // Creates each level in turn: for /h/u/d it tries /h, then /h/u, then /h/u/d. Searching from
    // index 1 skips the leading slash, and on the last pass slash is npos, so substr takes the
    // whole path.
    for (size_t slash = dir.find('/', 1);; slash = dir.find('/', slash + 1)) {
        const std::string level = dir.substr(0, slash);
        struct stat st;
        // A directory that already exists counts as success; an existing file of that name does
        // not.
        if (mkdir(level.c_str(), 0755) != 0 &&
            !(errno == EEXIST && stat(level.c_str(), &st) == 0 && S_ISDIR(st.st_mode)))
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

}  // namespace

bool WriteUninstallEntry(const std::wstring& keyName, const UninstallEntry& entry) {
    const std::string file = EntryFile(keyName);
    if (file.empty() || !MakeDirectories(EntryDirectory()))
        return false;
    ini::Document document;
    // The entry file uses LF line ends, not CR LF.
    document.newLine = "\n";
    for (const auto& value : kValues) {
        if (!(entry.*value.member).empty())
            ini::Set(document, kSection, value.name, text::WideToSystem(entry.*value.member));
    }
    // Numbers are always written, so a zero value appears as 0 in the file.
    for (const auto& number : kNumbers)
        ini::Set(document, kSection, number.name, std::to_string(entry.*number.member));
    const std::wstring path = text::SystemToWide(file);
    // The pid in the temporary name keeps two installers writing the same entry apart, and the
    // entry's file is replaced only after the whole text has been written.
    const std::wstring temporary = path + L"." + std::to_wstring(getpid()) + L".tmp";
    if (!WriteWholeFile(temporary, ini::Serialize(document)) || !MoveFileOver(temporary, path)) {
        // On either failure the temporary file is removed.
        RemoveFile(temporary);
        return false;
    }
    return true;
}

bool ReadUninstallEntry(const std::wstring& keyName, UninstallEntry& entry) {
    const std::string file = EntryFile(keyName);
    std::string content;
    if (file.empty() || !ReadWholeFile(text::SystemToWide(file), content))
        return false;
    const ini::Document document = ini::Parse(content);
    // Starting from a default entry makes values missing from the file come back empty or zero,
    // not as whatever the caller's entry held.
    UninstallEntry read;
    for (const auto& value : kValues) {
        std::string text;
        if (ini::Find(document, kSection, value.name, text, false))
            read.*value.member = text::SystemToWide(text);
    }
    for (const auto& number : kNumbers) {
        std::string text;
        if (ini::Find(document, kSection, number.name, text, false))
            read.*number.member = static_cast<uint32_t>(std::strtoul(text.c_str(), nullptr, 10));
    }
    entry = read;
    return true;
}

bool RemoveUninstallEntry(const std::wstring& keyName) {
    const std::string file = EntryFile(keyName);
    // A file that is already gone counts as removed.
    return !file.empty() && (unlink(file.c_str()) == 0 || errno == ENOENT);
}

std::wstring UninstallEntryLocation(const std::wstring& keyName) {
    // Empty when no data home is known.
    return text::SystemToWide(EntryFile(keyName));
}

}  // namespace platform
