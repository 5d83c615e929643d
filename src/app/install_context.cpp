/*
 * Builds install contexts: a process-wide one with default servers and log path, and ones with
 * explicit servers and log for tests. Each constructor seeds the comname and appid parameters and
 * seeds rand from the clock. The parameter map is shared between the front-end and the worker, so
 * every access takes paramsLock_.
 */
#include "app/install_context.h"

#include <cstdlib>
#include <ctime>

#include "app/install_log.h"
#include "app/path_ops.h"
#include "download/proxy_router.h"
#include "installer_build_config.h"
#include "platform/file_system.h"

// A function-local static, constructed on the first call and returned on every later one.
CInstallContext& CInstallContext::Instance() {
    static CInstallContext context(ProxyRouter::Instance());
    return context;
}

CInstallContext::CInstallContext(ProxyRouter& router)
    : CInstallContext(router, DefaultServers(), DefaultLogPath()) {}

CInstallContext::CInstallContext(ProxyRouter& router, std::vector<std::wstring> servers,
                                 std::wstring logFile)
    : logPath(std::move(logFile)), serverList(std::move(servers)), router_(&router) {
    params_[L"comname"] = L"Vornel";
    params_[L"appid"] = L"qz";
    std::srand(static_cast<unsigned>(std::time(nullptr)));
}

void CInstallContext::SetParam(const std::wstring& key, const std::wstring& value) {
    std::lock_guard<std::mutex> guard(paramsLock_);
    params_[key] = value;
}

std::wstring CInstallContext::GetParam(const std::wstring& key) {
    std::lock_guard<std::mutex> guard(paramsLock_);
    // operator[] inserts an empty value for a key it does not find, so reading a missing key adds
    // that key.
    return params_[key];
}

// Returns a copy made under the lock, so the caller can read it without holding the lock.
ServiceRecord CInstallContext::Params() const {
    std::lock_guard<std::mutex> guard(paramsLock_);
    return params_;
}

void CInstallContext::LogText(std::wstring_view message) const {
    install_log::AppendLine(logPath, message);
}

std::vector<std::wstring> CInstallContext::DefaultServers() {
    // The build option lists the entries separated by ";".
    std::vector<std::wstring> servers;
    const std::wstring all = INSTALLER_DEFAULT_SERVERS;
    size_t start = 0;
    // Empty entries are skipped. For example, "a;;b" gives a and b, and an empty option gives no
    // servers.
    while (start <= all.size()) {
        const size_t end = all.find(L';', start);
        const std::wstring entry = all.substr(start, end == std::wstring::npos ? end : end - start);
        if (!entry.empty())
            servers.push_back(entry);
        if (end == std::wstring::npos)
            break;
        start = end + 1;
    }
    return servers;
}

std::wstring CInstallContext::DefaultLogPath() {
    std::wstring dir = platform::GetTempDirectory();
    // A temporary directory longer than 259 characters is not used, and the log falls back to the
    // module directory.
    if (dir.size() > 259)
        dir.clear();
    if (!dir.empty()) {
        if (IsPathSeparator(dir.back()))
            dir.pop_back();
        dir += kPathSeparator;
        if (EnsureDirectory(dir))
            return dir + L"Install.log";
    }
    // No usable temporary directory: a "Log" directory beside the installer.
    dir = GetModuleDir() + kPathSeparator + L"Log" + kPathSeparator;
    EnsureDirectory(dir);
    return dir + L"Install.log";
}
