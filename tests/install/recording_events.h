/*
 * Turns each install-event callback into a short prefixed text kept in an event list, and keeps a
 * separate list of log lines. New log lines are appended to that list and replacements overwrite
 * its last entry. One mutex guards both lists, so reporting threads and the test thread can
 * interleave, and Lines() and Events() hand out copies taken under the lock. The onEvent and
 * onLine hooks run after the lock is released, so a hook may itself call Lines() or Events()
 * without blocking on the non-recursive mutex. ChosenRuntime answers with whatever the test stored
 * in choice.
 */
#pragma once
// Records what the install engine and its steps report, in order, as short texts
// ("log:…", "begin:setup:a.exe", "end:run:installed"), for the tests of the steps and of
// the engine.
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "install/install_events.h"
#include "install/run_journal.h"

class RecordingEvents : public IInstallEvents {
  public:
    // Returns a copy, so the caller can inspect it while other threads keep recording.
    std::vector<std::wstring> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    std::vector<std::wstring> Events() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return events_;
    }
    void ClearLines() {
        std::lock_guard<std::mutex> lock(mutex_);
        lines_.clear();
    }
    // Called with each recorded event, as Events() shows it (from the thread reporting it).
    std::function<void(const std::wstring&)> onEvent;
    // Called with each new log line (from the thread that adds it).
    std::function<void(const std::wstring&)> onLine;
    // The runtime generation the user has chosen.
    RuntimeChoice choice = RuntimeChoice::Default;

    // Falls back to "?" for a value outside the listed enumerators.
    static std::wstring StepName(InstallStep step) {
        switch (step) {
            case InstallStep::Download:
                return L"download";
            case InstallStep::Extraction:
                return L"extraction";
            case InstallStep::Setup:
                return L"setup";
            case InstallStep::Configuration:
                return L"configuration";
            case InstallStep::Registration:
                return L"registration";
        }
        return L"?";
    }

    static std::wstring OutcomeName(RunOutcome outcome) {
        switch (outcome) {
            case RunOutcome::Installed:
                return L"installed";
            case RunOutcome::RestartRequired:
                return L"restart";
            case RunOutcome::PackagesFailed:
                return L"failed";
            case RunOutcome::Cancelled:
                return L"cancelled";
        }
        return L"?";
    }

    // Uses the first two entries of each row. For example, rows {a,1} and {b,2} give
    // "plan:a=1,b=2", and an empty plan gives "plan:".
    void PlanShown(const std::vector<PackageRow>& packages) override {
        std::wstring names;
        for (const auto& package : packages)
            names += (names.empty() ? L"" : L",") + package[0] + L"=" + package[1];
        Record(L"plan:" + names);
    }
    void PackageChanged(int index, const PackageRow& package) override {
        Record(L"package:" + std::to_wstring(index) + L":" + package[0]);
    }
    // Record takes the same mutex itself, so it runs before the lines lock is taken rather than
    // inside it. The hook is called outside both locks.
    void LogLineAdded(const std::wstring& line) override {
        Record(L"log:" + line);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            lines_.push_back(line);
        }
        if (onLine)
            onLine(line);
    }
    // With no line recorded yet, only the event is kept and the line list stays empty.
    // Replacements never reach onLine.
    void LastLogLineReplaced(const std::wstring& line) override {
        Record(L"replace:" + line);
        std::lock_guard<std::mutex> lock(mutex_);
        if (!lines_.empty())
            lines_.back() = line;
    }
    void StepBegun(InstallStep step, const std::wstring& name) override {
        // Example: Setup with "a.exe" gives "begin:setup:a.exe", and an empty name gives just
        // "begin:setup".
        Record(L"begin:" + StepName(step) + (name.empty() ? L"" : L":" + name));
    }
    void StepEnded(InstallStep step, const std::wstring& name) override {
        Record(L"end:" + StepName(step) + (name.empty() ? L"" : L":" + name));
    }
    void RunEnded(RunOutcome outcome) override { Record(L"end:run:" + OutcomeName(outcome)); }
    RuntimeChoice ChosenRuntime() override { return choice; }

  private:
    // The event is stored under the lock, but the hook is called after release so that it can read
    // the lists.
    void Record(const std::wstring& event) {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            events_.push_back(event);
        }
        if (onEvent)
            onEvent(event);
    }
    // Mutable so the const accessors can lock it.
    mutable std::mutex mutex_;
    std::vector<std::wstring> lines_;
    std::vector<std::wstring> events_;
};
