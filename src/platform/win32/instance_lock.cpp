#include "platform/instance_lock.h"

#include <windows.h>

namespace platform {

InstanceLock::~InstanceLock() {
    if (handle_ != nullptr)
        CloseHandle(handle_);
}

bool InstanceLock::Acquire(const std::wstring&) {
    // Local\ keeps it to this session; the user's name keeps it to this user there.
    wchar_t user[257] = {};
    DWORD size = 257;
    if (!GetUserNameW(user, &size))
        user[0] = L'\0';
    std::wstring name = L"Local\\OnlineInstaller-";
    for (const wchar_t* c = user; *c != L'\0'; ++c)
        name += *c == L'\\' ? L'_' : *c;
    HANDLE mutex = CreateMutexW(nullptr, FALSE, name.c_str());
    if (mutex == nullptr)
        return GetLastError() != ERROR_ACCESS_DENIED;  // denied: made by a run with other rights
    if (GetLastError() == ERROR_ALREADY_EXISTS) {
        CloseHandle(mutex);
        return false;
    }
    handle_ = mutex;
    return true;
}

}  // namespace platform
