#pragma once
// The copy of Install.log that deployment tools ask for (/log FILE): they collect that
// file, not the temporary directory's.
#include <string>

// Copies the whole install log to `copyPath`; nothing when no copy was asked for or it is
// the log itself. False when the copy could not be written.
bool CopyInstallLog(const std::wstring& logPath, const std::wstring& copyPath);
// A run that ends before it may touch Install.log (a bad switch, another installation
// running) writes its one line into the copy alone.
bool WriteLogCopyLine(const std::wstring& copyPath, const std::wstring& line);
