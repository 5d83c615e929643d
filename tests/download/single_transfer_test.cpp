// DownloadFile and ProbeFileSize against real servers on 127.0.0.1.
#include <gtest/gtest.h>

#include <chrono>

#include "download/download_manager.h"
#include "download/url_credentials.h"
#include "download_fixture.h"
#include "file_mirror_server.h"
#include "support/http_test_server.h"
#ifndef _WIN32
#include "support/ftp_test_server.h"
#endif

namespace {

using SingleTransferTest = DownloadTest;

TEST_F(SingleTransferTest, DownloadFileStoresTheBodyByteForByte) {
    FileMirrorServer mirror;
    const std::string content = MakeContent(5000, 1);
    mirror.AddFile("agreement.txt", content);
    const std::string local = NarrowPath(L"agreement.txt");

    EXPECT_TRUE(DownloadFile(CDownloadManager::Instance(), mirror.Url("agreement.txt"), local));
    EXPECT_EQ(ReadFile(local), content);
    EXPECT_EQ(mirror.GetRanges(), std::vector<std::string>{""});
    // Success is not logged.
    EXPECT_EQ(ReadLog().find("Download"), std::string::npos);
}

TEST_F(SingleTransferTest, WideOverloadDownloadsToo) {
    FileMirrorServer mirror;
    mirror.AddFile("side.bmp", "BM-picture");
    const std::wstring local = dir_ / L"side.bmp";

    EXPECT_TRUE(DownloadFile(CDownloadManager::Instance(),
                             text::SystemToWide(mirror.Url("side.bmp")), local));
    EXPECT_EQ(ReadFile(text::WideToSystem(local)), "BM-picture");
}

TEST_F(SingleTransferTest, CredentialsTravelAsAnOptionNotInTheUrl) {
    FileMirrorServer mirror;
    mirror.AddFile("a.txt", "abc");
    const std::string url =
        "http://alice:s3cret@127.0.0.1:" + std::to_string(mirror.port()) + "/a.txt";

    EXPECT_TRUE(DownloadFile(CDownloadManager::Instance(), url, NarrowPath(L"a.txt")));
    // Basic base64("alice:s3cret")
    EXPECT_EQ(mirror.LastAuthorization(), "Basic YWxpY2U6czNjcmV0");
}

TEST_F(SingleTransferTest, MissingFileFailsWithCurlCode22AndLogsTheUrlWithoutCredentials) {
    FileMirrorServer mirror;
    const std::string url =
        "http://bob:pw@127.0.0.1:" + std::to_string(mirror.port()) + "/missing.txt";

    EXPECT_FALSE(DownloadFile(CDownloadManager::Instance(), url, NarrowPath(L"missing.txt")));
    const std::string expected = U8(u8"Download\t下载文件http://127.0.0.1:") +
                                 std::to_string(mirror.port()) +
                                 U8(u8"/missing.txt失败，错误码CURLcode(22)");
    EXPECT_NE(ReadLog().find(expected), std::string::npos) << ReadLog();
    EXPECT_EQ(ReadLog().find("bob:pw"), std::string::npos);
}

TEST_F(SingleTransferTest, UnreachableServerFailsQuicklyWithItsCurlCode) {
    const std::string url = "http://127.0.0.1:" + std::to_string(DeadLoopbackPort()) + "/x";
    const auto before = std::chrono::steady_clock::now();

    EXPECT_FALSE(DownloadFile(CDownloadManager::Instance(), url, NarrowPath(L"x")));
    EXPECT_LT(std::chrono::steady_clock::now() - before, std::chrono::seconds(5));
    EXPECT_NE(ReadLog().find("CURLcode(7)"), std::string::npos) << ReadLog();
}

TEST_F(SingleTransferTest, UnwritableLocalPathFailsAndLogsThePath) {
    FileMirrorServer mirror;
    mirror.AddFile("a.txt", "abc");
    const std::string local = NarrowPath(L"no-such-dir") + "/a.txt";

    EXPECT_FALSE(DownloadFile(CDownloadManager::Instance(), mirror.Url("a.txt"), local));
    EXPECT_NE(ReadLog().find(U8(u8"Download\t写文件") + text::SystemToUtf8(local) + U8(u8"失败")),
              std::string::npos)
        << ReadLog();
    // Nothing was requested.
    EXPECT_TRUE(mirror.GetRanges().empty());
}

TEST_F(SingleTransferTest, ProbeReturnsTheSizeFromAHeaderOnlyRequestAndLogsIt) {
    FileMirrorServer mirror;
    mirror.AddFile("pkg.zip", MakeContent(300001, 2));

    EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(), mirror.Url("pkg.zip"), false), 300001);
    EXPECT_EQ(mirror.HeadCount(), 1);
    EXPECT_TRUE(mirror.GetRanges().empty());
    const std::string expected =
        U8(u8"Download\t文件") + mirror.Url("pkg.zip") + U8(u8"，大小300001，CURLcode(0)");
    EXPECT_NE(ReadLog().find(expected), std::string::npos) << ReadLog();
}

TEST_F(SingleTransferTest, ProbeYieldsZeroWhenTheSizeIsUnknownOrTheFileMissing) {
    FileMirrorServer chunked(MirrorFault::NoLength);
    chunked.AddFile("pkg.zip", MakeContent(1000, 3));
    FileMirrorServer empty;

    EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(), chunked.Url("pkg.zip"), false), 0);
    EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(), empty.Url("pkg.zip"), false), 0);
    EXPECT_NE(ReadLog().find(U8(u8"，大小0，CURLcode(22)")), std::string::npos) << ReadLog();
    const std::string dead = "http://127.0.0.1:" + std::to_string(DeadLoopbackPort()) + "/p";
    EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(), dead, false), 0);
}

TEST_F(SingleTransferTest, RedirectsAreNeitherFollowedNorTakenForTheFile) {
    test_support::HttpTestServer moved;
    moved.Handle("/setup.exe", [](const httplib::Request&, httplib::Response& response) {
        response.set_redirect("http://127.0.0.1:1/setup.exe", 302);
        response.set_content("<html><body>The file has moved.</body></html>", "text/html");
    });
    const std::string url = "http://" + moved.HostPort() + "/setup.exe";

    // The page's own length is no file size, and the page is no file.
    EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(), url, false), 0);
    EXPECT_FALSE(DownloadFile(CDownloadManager::Instance(), url, NarrowPath(L"setup.exe")));
    const std::string log = ReadLog();
    EXPECT_NE(log.find(U8(u8"Download\t文件") + url + U8(u8"，大小0，CURLcode(0)")),
              std::string::npos)
        << log;
    EXPECT_NE(log.find(U8(u8"Download\t下载文件") + url + U8(u8"失败")), std::string::npos) << log;
}

TEST_F(SingleTransferTest, ProbeMasksThePasswordOfHttpMirrorUrlsInTheLog) {
    FileMirrorServer mirror;
    mirror.AddFile("pkg.zip", "12345");

    EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(),
                            mirror.Url("pkg.zip", "?username=u1&password=TopSecret"), false),
              5);
    const std::string log = ReadLog();
    EXPECT_EQ(log.find("TopSecret"), std::string::npos) << log;
    EXPECT_NE(log.find("?username=u1&password=***"), std::string::npos) << log;
}

#ifndef _WIN32
TEST_F(SingleTransferTest, FtpProbeAndDownloadUseTheAccountOfTheUrl) {
    const std::string content = MakeContent(70000, 4);
    ASSERT_TRUE(platform::WriteWholeFile(dir_ / L"setup.exe", content));
    FtpTestServer ftp(text::WideToSystem(dir_.path()), "ftpuser", "ftp:pass");
    ASSERT_TRUE(ftp.Start()) << ftp.error();

    EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(), ftp.Url("setup.exe"), true), 70000);
    EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(), ftp.Url("absent.exe"), true), 0);
    const std::string wrongPassword =
        "ftp://ftpuser:nope@127.0.0.1:" + std::to_string(ftp.port()) + "/setup.exe";
    EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(), wrongPassword, true), 0);

    const std::string local = NarrowPath(L"copy.exe");
    EXPECT_TRUE(DownloadFile(CDownloadManager::Instance(), ftp.Url("setup.exe"), local));
    EXPECT_EQ(ReadFile(local), content);
    EXPECT_EQ(ReadLog().find("ftp:pass"), std::string::npos);
}

TEST_F(SingleTransferTest, FtpCredentialsWithAtSignsAndColonsTravelEncoded) {
    ASSERT_TRUE(platform::WriteWholeFile(dir_ / L"setup.exe", "program"));
    const struct {
        const char* user;
        const char* password;
    } cases[] = {{"ftpuser", "p@ss:w0rd"}, {"us@r", "a/b?c#d@e"}, {"plain", "%41%"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.password);
        FtpTestServer ftp(text::WideToSystem(dir_.path()), c.user, c.password);
        ASSERT_TRUE(ftp.Start()) << ftp.error();
        const std::string url =
            text::WideToSystem(L"ftp://" + EncodeUrlCredential(text::SystemToWide(c.user)) + L":" +
                               EncodeUrlCredential(text::SystemToWide(c.password)) + L"@") +
            "127.0.0.1:" + std::to_string(ftp.port()) + "/setup.exe";
        EXPECT_EQ(ProbeFileSize(CDownloadManager::Instance(), url, true), 7);
        EXPECT_TRUE(DownloadFile(CDownloadManager::Instance(), url, NarrowPath(L"copy.exe")));
        EXPECT_EQ(ReadFile(NarrowPath(L"copy.exe")), "program");
        // No piece of the password reaches the log.
        const std::string log = ReadLog();
        const std::string password = c.password;
        EXPECT_EQ(log.find(password.substr(password.size() / 2)), std::string::npos) << log;
    }
}
#endif

}  // namespace
