// The initialization sequence against a loopback install service with canned answers
// and a loopback HTTP server for the two resources.
#include "app/init_sequence.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/install_context.h"
#include "app/path_ops.h"
#include "download/download_manager.h"
#include "download/proxy_router.h"
#include "platform/file.h"
#include "platform/file_system.h"
#include "platform/text_codec.h"
#include "support/http_test_server.h"
#include "support/refusing_port.h"
#include "support/temp_dir.h"

namespace {

using test_support::HttpTestServer;
using test_support::RefusingPort;

// Collects every text the sequence shows, in order, so tests can compare the whole run or count
// one line.
class RecordingDisplay : public IInitDisplay {
  public:
    void ShowText(const std::wstring& text) override { texts.push_back(text); }
    long Count(const std::wstring& text) const {
        return std::count(texts.begin(), texts.end(), text);
    }
    std::vector<std::wstring> texts;
};

// Fixture with two loopback HTTP servers. service answers /inst/ requests from the serverList and
// firstPage strings, which each test sets before Run. mirror serves the two resource files that
// firstPage names.
class InitSequenceTest : public ::testing::Test {
  protected:
    void SetUp() override {
#ifndef _WIN32
        // The Documents folder comes from the user's home: keep it inside the test.
        savedHome_ = std::getenv("HOME") ? std::getenv("HOME") : "";
        setenv("HOME", text::WideToSystem(temp.path()).c_str(), 1);
        // XDG_CONFIG_HOME is cleared as well, so only the temporary HOME is consulted. TearDown
        // restores HOME.
        unsetenv("XDG_CONFIG_HOME");
#endif
        service.Handle("/inst/",
                       [this](const httplib::Request& request, httplib::Response& response) {
                           // The action query parameter selects the canned body. Any other action
                           // gets an ER reply, and getftp always answers with one FTP account that
                           // has an empty password.
                           const std::string action = request.get_param_value("action");
                           std::string body = "ER unknown";
                           if (action == "downserverlist")
                               body = serverList;
                           if (action == "firstpage")
                               body = firstPage;
                           if (action == "getftp")
                               body = "OK[{'username':'user','Password':''}]";
                           response.set_content(body, "text/plain");
                       });
        // The routes carry a doubled slash because the resource paths in firstPage already begin
        // with one. The successful downloads in these tests fetch exactly these routes.
        Serve("//doc/agree.txt", "agreement");
        Serve("//doc/left.jpg", "picture");
        // Only the loopback service is asked, because the context's built-in server list is
        // replaced.
        context.serverList = {service.WideHostPort()};
    }

    void TearDown() override {
#ifndef _WIN32
        setenv("HOME", savedHome_.c_str(), 1);
#endif
    }

    void Serve(const std::string& path, const std::string& content) {
        mirror.Handle(path, [content](const httplib::Request&, httplib::Response& response) {
            response.set_content(content, "application/octet-stream");
        });
    }

    // Builds one server-list record in the service's single-quoted style, naming the mirror's
    // host:port with Y or N flags for HTTP and FTP.
    std::string ServerRecord(bool http, bool ftp) const {
        return "{'ip':'" + mirror.HostPort() + "','http':'" + (http ? "Y" : "N") + "','ftp':'" +
               (ftp ? "Y" : "N") + "'}";
    }

    // Builds a fresh CInitSequence for each call, so a loop can rerun it over the same context and
    // download manager. Here 1 is success and -1 failure.
    int Run() {
        CInitSequence sequence(context, downloads, display);
        return sequence.RunInitSequence();
    }

    ScopedTempDir temp;
    HttpTestServer service;
    HttpTestServer mirror;
    std::string serverList;
    std::string firstPage =
        "OK[{'title':'Demo','copyright':'/doc/agree.txt','leftjpg':'/doc/"
        "left.jpg','titlefont':'x'}]";
    // The context is declared after temp because its log path is built from temp, and members are
    // initialized in declaration order.
    CInstallContext context{ProxyRouter::Instance(), {}, temp / L"Install.log"};
    CDownloadManager downloads{ProxyRouter::Instance()};
    RecordingDisplay display;

  private:
    std::string savedHome_;
};

// Two HTTP-only servers and two resources: each resource is fetched after an FTP information
// query, which gives the eight texts below.
TEST_F(InitSequenceTest, BothResourcesArrive) {
    serverList = "OK[" + ServerRecord(true, false) + "," + ServerRecord(true, false) + "]";
    EXPECT_EQ(Run(), 1);
    const std::wstring downloadPath = context.GetParam(L"DownloadPath");
    // The download directory ends with a separator and contains Vornel\setup joined with the appid
    // qz.
    EXPECT_TRUE(IsPathSeparator(downloadPath.back()));
    EXPECT_NE(downloadPath.find(JoinPath(L"Vornel\\setup", L"qz")), std::wstring::npos);
    EXPECT_EQ(context.GetParam(L"copyright_path"), JoinPath(downloadPath, L"agree.txt"));
    EXPECT_EQ(context.GetParam(L"leftjpg_path"), JoinPath(downloadPath, L"left.jpg"));
    std::string agreement;
    EXPECT_TRUE(platform::ReadWholeFile(context.GetParam(L"copyright_path"), agreement));
    EXPECT_EQ(agreement, "agreement");
    EXPECT_EQ(context.config[L"title"], L"Demo");
    // titlefont is served as x but comes back as a fixed font name, so the sequence overrides the
    // served value.
    EXPECT_EQ(context.config[L"titlefont"], L"华文中宋");
    const std::vector<std::wstring> expected = {
        L"下载服务器列表...\r\n",
        L"下载配制信息...\r\n",
        L"访问[127]获取FTP服务器信息...\r\n",
        L"通过[127]获取HTTP服务器资源...\r\n",
        L"文件下载成功\r\n",
        L"访问[127]获取FTP服务器信息...\r\n",
        L"通过[127]获取HTTP服务器资源...\r\n",
        L"文件下载成功\r\n",
    };
    EXPECT_EQ(display.texts, expected);
    // Every shown text is logged too, after the download directory.
    std::string log;
    ASSERT_TRUE(platform::ReadWholeFile(context.logPath, log));
    // The log is searched as UTF-8 bytes. A shown text's own trailing \r\n arrives in the log as
    // \r\r\n, so the second search includes the extra \r.
    EXPECT_NE(log.find("\t\xE4\xBF\x9D\xE5\xAD\x98\xE7\x9B\xAE\xE5\xBD\x95\r\n"),
              std::string::npos);
    EXPECT_NE(
        log.find("\xE6\x96\x87\xE4\xBB\xB6\xE4\xB8\x8B\xE8\xBD\xBD\xE6\x88\x90\xE5\x8A\x9F\r\r\n"),
        std::string::npos);
}

// With a single server, each resource is tried on it twice, so the host list holds it twice and
// four FTP queries are shown for the two resources. Neither file exists on the mirror, so Run
// returns -1.
TEST_F(InitSequenceTest, SingleServerIsTriedTwice) {
    serverList = "OK[" + ServerRecord(true, false) + "]";
    firstPage = "OK[{'copyright':'/doc/none.txt','leftjpg':'/doc/none.jpg'}]";
    EXPECT_EQ(Run(), -1);
    EXPECT_EQ(downloads.serverHosts.size(), 2u);
    EXPECT_EQ(display.Count(L"访问[127]获取FTP服务器信息...\r\n"), 4);
    EXPECT_EQ(display.Count(L"文件下载成功\r\n"), 0);
}

TEST_F(InitSequenceTest, FtpFailureFallsBackToHttpOnTheSameServer) {
    // The server's FTP flag points at a port that speaks HTTP only.
    serverList = "OK[" + ServerRecord(true, true) + "," + ServerRecord(true, true) + "]";
    firstPage = "OK[{'copyright':'/doc/agree.txt','leftjpg':'/doc/agree'}]";
    // Run succeeds here although leftjpg_path ends empty, so a failed side picture does not fail
    // the sequence.
    EXPECT_EQ(Run(), 1);
    const auto& texts = display.texts;
    // The FTP attempt must be followed directly by the HTTP attempt on the same server, and then
    // by the success text.
    const auto ftp = std::find(texts.begin(), texts.end(), L"通过[127]获取FTP服务器资源...\r\n");
    ASSERT_NE(ftp, texts.end());
    EXPECT_EQ(*(ftp + 1), L"通过[127]获取HTTP服务器资源...\r\n");
    EXPECT_EQ(*(ftp + 2), L"文件下载成功\r\n");
    // A side picture without extension has no local name: every server fails for it.
    EXPECT_EQ(display.Count(L"文件下载成功\r\n"), 1);
    EXPECT_EQ(context.GetParam(L"leftjpg_path"), L"");
}

// Each case reruns the sequence with new service answers, cleared texts and a cleared host list. A
// failed server-list download is reported as a transfer code with its text. A failed configuration
// ends with the exit prompt followed by the log path.
TEST_F(InitSequenceTest, FailuresAndTheirMessages) {
    struct Case {
        std::string serverList;
        std::string firstPage;
        bool serviceUp;
        std::vector<std::wstring> texts;
    };
    const std::wstring logPath = context.logPath;
    const Case cases[] = {
        // No resource servers at all: nothing after the configuration.
        {"OK[]", firstPage, true, {L"下载服务器列表...\r\n", L"下载配制信息...\r\n"}},
        // A service error is no transport failure: code 0.
        {"ER no servers",
         firstPage,
         true,
         {L"下载服务器列表...\r\n", L"失败码(0),成功\r\n", L"下载配制信息...\r\n"}},
        {"OK[]",
         "ER unknown application",
         true,
         {L"下载服务器列表...\r\n", L"下载配制信息...\r\n", L"读取配制信息失败，按ESC键退出...\r\n",
          logPath}},
        {"",
         "",
         false,
         {L"下载服务器列表...\r\n", L"失败码(7),不能连接主机\r\n", L"下载配制信息...\r\n",
          L"读取配制信息失败，按ESC键退出...\r\n", logPath}},
    };
    // A port that refuses connections makes the service unreachable, which gives transfer code 7
    // in the last case.
    const RefusingPort refused;
    for (const auto& c : cases) {
        serverList = c.serverList;
        firstPage = c.firstPage;
        display.texts.clear();
        downloads.serverHosts.clear();
        context.serverList = {c.serviceUp ? service.WideHostPort()
                                          : L"127.0.0.1:" + std::to_wstring(refused.Port())};
        EXPECT_EQ(Run(), -1);
        EXPECT_EQ(display.texts, c.texts) << c.serverList << " " << c.firstPage;
    }
}

// Known transfer codes map to fixed texts. An unlisted code such as 22 gets the fallback text.
TEST(InitSequence, TransferErrorTexts) {
    const std::pair<int, std::wstring> cases[] = {
        {0, L"成功"},         {5, L"不能解析代理地址"}, {6, L"不能解析主机地址"},
        {7, L"不能连接主机"}, {9, L"远程主机拒绝连接"}, {28, L"连接超时"},
        {22, L"未知"},
    };
    for (const auto& [code, text] : cases)
        EXPECT_EQ(CInitSequence::TransferErrorText(code), text);
}

}  // namespace
