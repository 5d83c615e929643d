// The HTTP download mirror: sizes, ranges, credentials and confinement to the files
// directory.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <filesystem>

#include "file_mirror.h"
#include "live_service.h"

namespace {

using service::ParseRange;
using service::RangeKind;

// Each row runs ParseRange on a fresh pair, and first and last are compared only for Part. The
// rows cover the suffix form (-10 on 100 bytes gives 90 to 99), end clipping, starts at or past
// the end and the empty file (Unsatisfiable). They also cover headers read as the whole file: a
// reversed range, two ranges, letters, a 20-digit start that ParseNumber refuses, another unit and
// an empty header.
TEST(MirrorRange, HeadersAreReadAsOneRangeOrIgnored) {
    const struct {
        const char* header;
        uint64_t size;
        RangeKind kind;
        uint64_t first;
        uint64_t last;
    } cases[] = {
        {"bytes=0-0", 100, RangeKind::Part, 0, 0},
        {"bytes=0-131071", 300000, RangeKind::Part, 0, 131071},
        {"bytes=131072-262143", 300000, RangeKind::Part, 131072, 262143},
        {"bytes=262144-", 300000, RangeKind::Part, 262144, 299999},
        {"bytes=290000-999999", 300000, RangeKind::Part, 290000, 299999},  // end cut to the file
        {"bytes=-10", 100, RangeKind::Part, 90, 99},
        {"bytes=-500", 100, RangeKind::Part, 0, 99},
        {"bytes=100-", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=100-200", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=-0", 100, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=0-0", 0, RangeKind::Unsatisfiable, 0, 0},
        {"bytes=5-2", 100, RangeKind::Whole, 0, 0},
        {"bytes=0-1,5-6", 100, RangeKind::Whole, 0, 0},
        {"bytes=a-b", 100, RangeKind::Whole, 0, 0},
        {"bytes=99999999999999999999-", 100, RangeKind::Whole, 0, 0},
        {"items=0-1", 100, RangeKind::Whole, 0, 0},
        {"", 100, RangeKind::Whole, 0, 0},
    };
    for (const auto& c : cases) {
        uint64_t first = 0;
        uint64_t last = 0;
        EXPECT_EQ(ParseRange(c.header, c.size, first, last), c.kind) << c.header;
        if (c.kind == RangeKind::Part) {
            EXPECT_EQ(first, c.first) << c.header;
            EXPECT_EQ(last, c.last) << c.header;
        }
    }
}

// Each test gets its own LiveService and a client on its mirror port. The short timeouts make a
// hung server fail the test instead of blocking it.
class Mirror : public ::testing::Test {
  protected:
    Mirror() : client_("127.0.0.1", live_.MirrorPort()) {
        client_.set_connection_timeout(3);
        client_.set_read_timeout(5);
        // Paths go out exactly as written: these tests send odd ones on purpose.
        client_.set_url_encode(false);
    }

    // Puts the mirror account's credentials in the query, the form Handle looks for first.
    static std::string Query() {
        return std::string("?username=") + LiveService::kHttpUser +
               "&password=" + LiveService::kHttpPassword;
    }

    LiveService live_;
    httplib::Client client_;
};

// HEAD must report each size in Content-Length with no body, including for the 0-byte and 1-byte
// files.
TEST_F(Mirror, HeadReportsEachFilesSize) {
    const struct {
        const char* path;
        size_t size;
    } cases[] = {{"/app/main.zip", LiveService::kMainZipSize},
                 {"/app/tiny.bin", 1},
                 {"/app/empty.bin", 0},
                 {"/app/agree.txt", 15}};
    for (const auto& c : cases) {
        const auto result = client_.Head((c.path + Query()).c_str());
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, 200) << c.path;
        EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(c.size)) << c.path;
        EXPECT_TRUE(result->body.empty());
    }
}

// A file replaced under the same name and size gets another ETag, and every answer for
// the same file the same one, so that a download resumed over ranges is not assembled from
// two versions.
TEST_F(Mirror, AnswersNameTheFileVersion) {
    // The HEAD and the ranged GET of one unchanged file must carry the same ETag and
    // Last-Modified.
    const std::string path = "/app/agree.txt" + Query();
    const auto before = client_.Head(path.c_str());
    const auto ranged = client_.Get(path.c_str(), {{"Range", "bytes=0-3"}});
    ASSERT_TRUE(before && ranged);
    const std::string etag = before->get_header_value("ETag");
    EXPECT_EQ(etag.front(), '"');
    EXPECT_EQ(etag.back(), '"');
    EXPECT_EQ(ranged->status, 206);
    EXPECT_EQ(ranged->get_header_value("ETag"), etag);
    EXPECT_EQ(ranged->get_header_value("Last-Modified"), before->get_header_value("Last-Modified"));
    EXPECT_NE(before->get_header_value("Last-Modified").find(" GMT"), std::string::npos);

    // The new text has the same 15 bytes, so only the time can tell the two versions apart. The
    // time is moved 5 s ahead because Last-Modified shows whole seconds, and a rewrite within the
    // same second would leave it unchanged.
    const std::string file = live_.FilesDir() + "/app/agree.txt";
    WriteFile(file, "another license");  // the same 15 bytes
    const auto stamp = std::filesystem::last_write_time(file) + std::chrono::seconds(5);
    std::filesystem::last_write_time(file, stamp);
    const auto after = client_.Head(path.c_str());
    ASSERT_TRUE(after);
    EXPECT_EQ(after->get_header_value("Content-Length"), "15");
    EXPECT_NE(after->get_header_value("ETag"), etag);
    EXPECT_NE(after->get_header_value("Last-Modified"), before->get_header_value("Last-Modified"));
}

// These rows use the 300000-byte main.zip. They cover block-sized ranges, the last partial block
// (262144-299999 is 37856 bytes), a single byte, an end past the file cut to 10000 bytes, and the
// last 16 bytes from 299984. A multi-range header and a missing header both get 200 with the whole
// file.
TEST_F(Mirror, RangedGetsAnswerExactlyTheBytesAsked) {
    const std::string file = ReadFile(live_.FilesDir() + "/app/main.zip");
    const struct {
        const char* range;
        int status;
        size_t first;
        size_t length;
    } cases[] = {
        {"bytes=0-131071", 206, 0, 131072},          {"bytes=131072-262143", 206, 131072, 131072},
        {"bytes=262144-299999", 206, 262144, 37856}, {"bytes=299999-299999", 206, 299999, 1},
        {"bytes=290000-999999", 206, 290000, 10000}, {"bytes=-16", 206, 299984, 16},
        {"bytes=0-1,4-5", 200, 0, file.size()},      {nullptr, 200, 0, file.size()},
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        if (c.range)
            headers.emplace("Range", c.range);
        const auto result = client_.Get(("/app/main.zip" + Query()).c_str(), headers);
        const std::string label = c.range ? c.range : "no range";
        ASSERT_TRUE(result) << label;
        EXPECT_EQ(result->status, c.status) << label;
        EXPECT_EQ(result->get_header_value("Content-Length"), std::to_string(c.length)) << label;
        EXPECT_TRUE(result->body == file.substr(c.first, c.length)) << label;
        // Content-Range must name the inclusive last byte, first + length - 1, and the full size.
        if (c.status == 206) {
            EXPECT_EQ(result->get_header_value("Content-Range"),
                      "bytes " + std::to_string(c.first) + "-" +
                          std::to_string(c.first + c.length - 1) + "/" +
                          std::to_string(file.size()))
                << label;
        }
    }
    const auto past =
        client_.Get(("/app/main.zip" + Query()).c_str(), {{"Range", "bytes=300000-"}});
    ASSERT_TRUE(past);
    EXPECT_EQ(past->status, 416);
    EXPECT_EQ(past->get_header_value("Content-Range"), "bytes */300000");
}

TEST_F(Mirror, CredentialsAreCheckedFromQueryOrBasicAuthentication) {
    const std::string user = LiveService::kHttpUser;
    const std::string password = LiveService::kHttpPassword;
    const struct {
        std::string query;
        std::string basicUser;
        std::string basicPassword;
        int status;
    } cases[] = {
        {Query(), "", "", 200},
        {"?username=" + user + "&password=wrong", "", "", 403},
        {"?username=someone&password=" + password, "", "", 403},
        {"?username=" + user, "", "", 403},
        // The FTP server's account is not this mirror's.
        {std::string("?username=") + LiveService::kFtpUser +
             "&password=" + LiveService::kFtpPassword,
         "", "", 403},
        // Query credentials win over a header, as the installer sends ":" along.
        {"?username=" + user + "&password=wrong", user, password, 403},
        {"", user, password, 200},
        {"", user, "wrong", 403},
        {"", "", "", 401},
    };
    for (const auto& c : cases) {
        httplib::Headers headers;
        if (!c.basicUser.empty())
            headers.insert(httplib::make_basic_authentication_header(c.basicUser, c.basicPassword));
        // The leading doubled slash matches the installer's URLs; ResolveServedFile drops the
        // empty segment.
        const auto result = client_.Get(("//app/agree.txt" + c.query).c_str(), headers);
        ASSERT_TRUE(result) << c.query;
        EXPECT_EQ(result->status, c.status) << c.query << " basic " << c.basicUser;
        // A refused answer must not leak any part of the agreement text.
        if (c.status == 200)
            EXPECT_EQ(result->body, "agreement text\n");
        else
            EXPECT_EQ(result->body.find("agreement"), std::string::npos);
    }
}

// Each query holds an encoded password containing '&', a space and ',', under a differently cased
// parameter name. The request is refused, and the captured stderr must show "=***". No piece of
// the password may follow an '=', and "cret" may appear nowhere, so the whole value is masked and
// not just the part before the first separator.
TEST_F(Mirror, PasswordsOfRefusedRequestsAreMaskedWholeInTheLog) {
    const char* const queries[] = {
        "?username=mirroruser&password=se%26cret%20part%2Cthree",
        "?username=mirroruser&PassWord=se%26cret%20part%2Cthree",
        "?PASSWORD=se%26cret%20part%2Cthree&username=mirroruser",
    };
    for (const char* query : queries) {
        testing::internal::CaptureStderr();
        const auto result = client_.Get((std::string("/app/agree.txt") + query).c_str());
        const std::string log = testing::internal::GetCapturedStderr();
        ASSERT_TRUE(result) << query;
        EXPECT_EQ(result->status, 403) << query;
        EXPECT_NE(log.find("=***"), std::string::npos) << log;
        for (const char* piece : {"se", "cret", "part", "three"})
            EXPECT_EQ(log.find(std::string("=") + piece), std::string::npos) << log;
        EXPECT_EQ(log.find("cret"), std::string::npos) << log;
    }
}

// Paths that reach outside the files directory must all give 404: by "..", encoded dots or
// slashes, backslashes, a link or an embedded NUL. A directory, the root and a missing file also
// give 404, while the two harmless forms with doubled slashes or "." still give 200.
TEST_F(Mirror, OnlyFilesBelowTheFilesDirectoryAreServed) {
    const struct {
        const char* path;
        int status;
    } cases[] = {
        {"//app//tiny.bin", 200},  // doubled slashes, as the installer's URLs have them
        {"/./app/./tiny.bin", 200},
        {"/app/../secret.txt", 404},
        {"/../secret.txt", 404},
        {"/app/%2e%2e/%2e%2e/secret.txt", 404},
        {"/app/..%2f..%2fsecret.txt", 404},
        {"/app/..\\..\\secret.txt", 404},
        {"/app/link.txt", 404},  // a link that leads outside
        {"/app", 404},           // a directory
        {"/", 404},
        {"/app/missing.zip", 404},
        {"/app/tiny.bin%00.txt", 404},
    };
    for (const auto& c : cases) {
        const auto result = client_.Get((std::string(c.path) + Query()).c_str());
        ASSERT_TRUE(result) << c.path;
        EXPECT_EQ(result->status, c.status) << c.path;
        // No answer body may contain the word "outside".
        EXPECT_EQ(result->body.find("outside"), std::string::npos) << c.path;
    }
}

}  // namespace
