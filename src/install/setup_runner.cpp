#include "install/setup_runner.h"

#include "app/text_format.h"
#include "install/download_prefix.h"

namespace {

constexpr unsigned kWaitSliceMilliseconds = 1000;

void StartAll(InstallStepContext& step, std::vector<SetupProcessRecord>& started,
              std::vector<std::wstring>& notStarted) {
    const std::wstring prefix = DownloadPrefix(step.context.GetParam(L"DownloadPath"));
    const std::wstring setupPath = step.context.GetParam(L"SetupFullPath");
    const InstallPlan plan = step.plan;
    for (const auto& entry : plan) {
        const std::wstring fileName = FieldOf(entry, L"filename");
        const std::wstring program = prefix + fileName;
        if (program.find(L".msi") == std::wstring::npos &&
            program.find(L".exe") == std::wstring::npos)
            continue;
        const std::wstring parameters = FieldOf(entry, L"setupparam");
        platform::ProcessCommand command;
        command.commandLine = BuildSetupCommandLine(program, parameters);
        command.program = program;
        command.arguments = SplitWindowsCommandLine(parameters);
        SetupProcessRecord record;
        record.fileName = fileName;
        platform::MakeProgramRunnable(program);
        if (!record.process.Start(command, setupPath)) {
            step.journal.Log(text::Format(L"执行安装 %s 失败", command.commandLine));
            notStarted.push_back(fileName);
            continue;
        }
        step.journal.Log(text::Format(L"执行安装 %s", command.commandLine));
        started.push_back(std::move(record));
    }
}

}  // namespace

SetupResults RunSetupPrograms(InstallStepContext& step) {
    std::vector<SetupProcessRecord> started;
    SetupResults results;
    StartAll(step, started, results.notStarted);
    for (const auto& record : started)
        platform::RaiseProcessWindows(record.process.Id());

    for (auto& record : started) {
        if (step.Cancelled())
            break;
        step.journal.BeginStep(InstallStep::Setup, record.fileName);
        while (record.process.Wait(kWaitSliceMilliseconds) == platform::WaitResult::TimedOut &&
               !step.Cancelled())
            continue;
        uint32_t code = 0;
        if (record.process.ExitCode(code)) {
            step.journal.Log(text::Format(L"%s 后台安装完毕", record.fileName));
            if (code == kSetupExitRestartRequired || code == kSetupExitRestartInitiated) {
                results.restartRequested = true;
                step.journal.Log(
                    text::Format(L"%s 要求重新启动计算机（退出码%u）", record.fileName, code));
            }
        } else if (step.Cancelled()) {
            step.journal.Log(text::Format(L"%s 仍在后台安装，不再等待", record.fileName));
        } else {
            step.journal.Log(text::Format(L"%s 后台安装完毕", record.fileName));
        }
        record.process.Close();
        step.journal.EndStep(InstallStep::Setup, record.fileName);
    }
    return results;
}
