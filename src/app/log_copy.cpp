/*
 * Writes the /log copy: either the whole install log in one write, or an emptied file holding one
 * line. An empty copy path, or one equal to the log's, does nothing and reports success.
 */
#include "app/log_copy.h"

#include "app/install_log.h"
#include "platform/file.h"

bool CopyInstallLog(const std::wstring& logPath, const std::wstring& copyPath) {
    if (copyPath.empty() || copyPath == logPath)
        return true;
    std::string content;
    // An unreadable log still produces a copy, just an empty one, rather than a failure.
    if (!platform::ReadWholeFile(logPath, content))
        content.clear();
    return platform::WriteWholeFile(copyPath, content);
}

bool WriteLogCopyLine(const std::wstring& copyPath, const std::wstring& line) {
    if (copyPath.empty())
        return true;
    if (!platform::WriteWholeFile(copyPath, std::string()))
        return false;
    install_log::AppendLine(copyPath, line);
    return true;
}
