/*
 * Drives CInstallApp::InitInstance with a front-end that records each call, and checks the order
 * of initialization, wizard and message. It also checks the lines written to the install log, with
 * their time stamps removed. InitInstance returns false in both paths shown, the successful one
 * included.
 */
#include "app/install_app.h"

#include <gtest/gtest.h>

#include <vector>

#include "app/front_end.h"
#include "app/install_context.h"
#include "download/proxy_router.h"
#include "platform/file.h"
#include "platform/text_codec.h"
#include "support/temp_dir.h"

namespace {

// Fakes the startup front-end: RunInitialization records the appid it sees and returns the outcome
// fixed at construction.
class RecordingFrontEnd : public IStartupFrontEnd {
  public:
    explicit RecordingFrontEnd(bool succeed) : succeed_(succeed) {}
    bool RunInitialization(CInstallContext& context) override {
        events.push_back(L"init " + context.GetParam(L"appid"));
        return succeed_;
    }
    void RunWizard(CInstallContext&) override { events.push_back(L"wizard"); }
    void ShowMessage(CInstallContext&, const std::wstring& text) override {
        events.push_back(L"message " + text);
    }
    std::vector<std::wstring> events;

  private:
    bool succeed_;
};

// Drops the file's first three bytes, decodes the rest as UTF-8, cuts the first 20 characters off
// each \r\n-ended line and joins what remains with |. Each line must hold at least 20 characters
// for the cut.
std::wstring LogWithoutStamps(const std::wstring& path) {
    std::string bytes;
    platform::ReadWholeFile(path, bytes);
    std::wstring text = text::Utf8ToWide(bytes.size() >= 3 ? bytes.substr(3) : bytes);
    std::wstring out;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find(L"\r\n", start);
        if (end == std::wstring::npos)
            end = text.size();
        out += text.substr(start + 20, end - start - 20) + L"|";
        start = end + 2;
    }
    return out;
}

TEST(InstallApp, SuccessfulInitializationRunsTheWizard) {
    ScopedTempDir temp;
    const std::wstring log = temp / L"Install.log";
    ASSERT_TRUE(platform::WriteWholeFile(log, "previous run\r\n"));
    CInstallContext context(ProxyRouter::Instance(), {}, log);
    RecordingFrontEnd frontEnd(true);
    // The line written before the run is absent from the expected log. RunInitialization sees
    // appid=demo from the command line.
    EXPECT_FALSE(CInstallApp(context, frontEnd).InitInstance(L"appid=demo"));
    EXPECT_EQ(frontEnd.events, (std::vector<std::wstring>{L"init demo", L"wizard"}));
    EXPECT_EQ(LogWithoutStamps(log),
              L"Startup\tcomname=Vornel (version resource); appid=demo (command line); "
              L"--ver= (default)|DoModal-CInstallApp|DoModal-1|DoModal-2|");
}

TEST(InstallApp, FailedInitializationCancels) {
    ScopedTempDir temp;
    const std::wstring log = temp / L"Install.log";
    CInstallContext context(ProxyRouter::Instance(), {}, log);
    RecordingFrontEnd frontEnd(false);
    // An empty tail takes appid from the version resource. A failed initialization shows one
    // message and logs it with the -CInstallApp suffix, and no wizard runs.
    EXPECT_FALSE(CInstallApp(context, frontEnd).InitInstance(L""));
    EXPECT_EQ(frontEnd.events,
              (std::vector<std::wstring>{L"init qz", L"message \u53d6\u6d88\u5b89\u88c5"}));
    EXPECT_EQ(LogWithoutStamps(log),
              L"Startup\tcomname=Vornel (version resource); appid=qz (version resource); "
              L"--ver= (default)|\u53d6\u6d88\u5b89\u88c5-CInstallApp|");
}

}  // namespace
