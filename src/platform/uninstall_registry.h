#pragma once
// The entry in the system's list of installed programs. Windows keeps it in the registry
// below HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall; Linux has no such list
// and keeps one INI file per entry, $XDG_DATA_HOME/installer/uninstall/<name>.ini
// ($XDG_DATA_HOME defaults to ~/.local/share), section [Uninstall], same value names.
#include <cstdint>
#include <string>

namespace platform {

// The values of an entry: texts (REG_SZ) and numbers (REG_DWORD). An empty text is not
// stored (an existing value of that name is removed).
struct UninstallEntry {
    std::wstring displayName;
    std::wstring displayVersion;
    std::wstring installDate;
    std::wstring publisher;
    std::wstring installLocation;
    std::wstring uninstallString;
    std::wstring quietUninstallString;
    uint32_t estimatedSize = 0;  // KiB
    uint32_t noModify = 0;       // 1: the list offers no "Change"
    uint32_t noRepair = 0;       // 1: the list offers no "Repair"
};

// Creates or opens the entry `keyName` (kept across restarts) and stores its values.
// False when the entry could not be created or a value not stored.
bool WriteUninstallEntry(const std::wstring& keyName, const UninstallEntry& entry);

// Reads an entry back; false when it does not exist.
bool ReadUninstallEntry(const std::wstring& keyName, UninstallEntry& entry);

// Removes an entry; true when it is gone afterwards.
bool RemoveUninstallEntry(const std::wstring& keyName);

// Where the entry lives, for messages and documentation: the registry key path on
// Windows, the file path on Linux.
std::wstring UninstallEntryLocation(const std::wstring& keyName);

}  // namespace platform
