/*
 * Writes, reads and removes one application's entry under the machine-wide Uninstall key of the
 * registry. Two tables map registry value names to UninstallEntry members through
 * pointers-to-member, so every operation walks the same list of string (REG_SZ) and number
 * (REG_DWORD) values. Key closes its handle when it goes out of scope, and the helpers read a
 * single value and accept it only if it has the expected type.
 */
#include "platform/uninstall_registry.h"

#include <windows.h>

#include <vector>

namespace platform {

namespace {

constexpr wchar_t kUninstallKey[] = L"Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall";

// Pairs a registry value name with the string member it is stored from and read into.
struct NamedValue {
    const wchar_t* name;
    std::wstring UninstallEntry::*member;
};

// The same pairing for the 32-bit members, stored as REG_DWORD.
struct NamedNumber {
    const wchar_t* name;
    uint32_t UninstallEntry::*member;
};

constexpr NamedNumber kNumbers[] = {
    {L"EstimatedSize", &UninstallEntry::estimatedSize},
    {L"NoModify", &UninstallEntry::noModify},
    {L"NoRepair", &UninstallEntry::noRepair},
};

constexpr NamedValue kValues[] = {
    {L"DisplayName", &UninstallEntry::displayName},
    {L"DisplayVersion", &UninstallEntry::displayVersion},
    {L"InstallDate", &UninstallEntry::installDate},
    {L"Publisher", &UninstallEntry::publisher},
    {L"InstallLocation", &UninstallEntry::installLocation},
    {L"UninstallString", &UninstallEntry::uninstallString},
    {L"QuietUninstallString", &UninstallEntry::quietUninstallString},
};

// Owns one opened registry key; put() hands the handle's address to the Reg*Ex calls that fill it.
class Key {
  public:
    Key() = default;
    ~Key() {
        if (handle_ != nullptr)
            RegCloseKey(handle_);
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* put() { return &handle_; }
    HKEY get() const { return handle_; }

  private:
    HKEY handle_ = nullptr;
};

bool ReadText(HKEY key, const wchar_t* name, std::wstring& value) {
    DWORD type = 0;
    DWORD size = 0;
    // The first query asks only for the type and the size in bytes; a missing value or one of
    // another type is rejected here.
    if (RegQueryValueExW(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        type != REG_SZ)
        return false;
    // One extra wide character beyond the reported size keeps the buffer terminated even if the
    // stored data lacks a null: 8 bytes give 4 + 1 = 5 characters.
    std::vector<wchar_t> buffer(size / sizeof(wchar_t) + 1, L'\0');
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer.data()),
                         &size) != ERROR_SUCCESS)
        return false;
    // Copies up to the first null, so trailing nulls in the stored data are dropped.
    value.assign(buffer.data());
    return true;
}

bool ReadNumber(HKEY key, const wchar_t* name, uint32_t& value) {
    DWORD type = 0;
    DWORD number = 0;
    // Only four bytes are offered; a value larger than that makes the query fail.
    DWORD size = sizeof(number);
    if (RegQueryValueExW(key, name, nullptr, &type, reinterpret_cast<BYTE*>(&number), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD)
        return false;
    value = number;
    return true;
}

}  // namespace

bool WriteUninstallEntry(const std::wstring& keyName, const UninstallEntry& entry) {
    // Opening the parent with write access fails without administrator rights, and the whole write
    // then fails.
    Key parent;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, kUninstallKey, 0, KEY_ALL_ACCESS, parent.put()) !=
        ERROR_SUCCESS)
        return false;
    // Non-volatile: the entry must still be there after the next restart.
    Key key;
    DWORD disposition = 0;
    if (RegCreateKeyExW(parent.get(), keyName.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key.put(), &disposition) != ERROR_SUCCESS)
        return false;
    bool ok = true;
    // ok only accumulates failures: every value is still attempted after one fails.
    for (const auto& value : kValues) {
        const std::wstring& text = entry.*value.member;
        if (text.empty()) {
            // An entry written before may hold it; left there it would mislead.
            const LSTATUS status = RegDeleteValueW(key.get(), value.name);
            // A value that is already absent counts as deleted.
            ok = (status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND) && ok;
            continue;
        }
        // The length includes the terminating null: "1.0" is 4 characters, 8 bytes.
        const DWORD bytes = static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t));
        ok = RegSetValueExW(key.get(), value.name, 0, REG_SZ,
                            reinterpret_cast<const BYTE*>(text.c_str()), bytes) == ERROR_SUCCESS &&
             ok;
    }
    // Numbers are always written, zero included, so an old nonzero value is overwritten.
    for (const auto& number : kNumbers) {
        const DWORD value = entry.*number.member;
        ok =
            RegSetValueExW(key.get(), number.name, 0, REG_DWORD,
                           reinterpret_cast<const BYTE*>(&value), sizeof(value)) == ERROR_SUCCESS &&
            ok;
    }
    return ok;
}

bool ReadUninstallEntry(const std::wstring& keyName, UninstallEntry& entry) {
    const std::wstring path = std::wstring(kUninstallKey) + L"\\" + keyName;
    Key key;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, path.c_str(), 0, KEY_READ, key.put()) != ERROR_SUCCESS)
        return false;
    UninstallEntry read;
    // Each result is ignored: a missing or mistyped value leaves the member at its default.
    for (const auto& value : kValues)
        ReadText(key.get(), value.name, read.*value.member);
    for (const auto& number : kNumbers)
        ReadNumber(key.get(), number.name, read.*number.member);
    // The caller's entry is replaced only when the key opened; otherwise it is left untouched.
    entry = read;
    return true;
}

bool RemoveUninstallEntry(const std::wstring& keyName) {
    const std::wstring path = std::wstring(kUninstallKey) + L"\\" + keyName;
    const LSTATUS status = RegDeleteKeyW(HKEY_LOCAL_MACHINE, path.c_str());
    // Removing an entry that is not there counts as success.
    return status == ERROR_SUCCESS || status == ERROR_FILE_NOT_FOUND;
}

std::wstring UninstallEntryLocation(const std::wstring& keyName) {
    // Only builds the textual path with the root spelled out; nothing is opened.
    return L"HKEY_LOCAL_MACHINE\\" + std::wstring(kUninstallKey) + L"\\" + keyName;
}

}  // namespace platform
