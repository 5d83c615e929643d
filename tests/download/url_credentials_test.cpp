#include "download/url_credentials.h"

#include <gtest/gtest.h>

#include "platform/text_codec.h"

namespace {

struct CredentialCase {
    const char* input;
    const char* url;
    const char* user;
    const char* password;
};

class SplitUrlCredentialsTest : public ::testing::TestWithParam<CredentialCase> {};

TEST_P(SplitUrlCredentialsTest, SplitsUserAndPasswordOffTheUrl) {
    const CredentialCase& c = GetParam();
    const UrlCredentials parts = SplitUrlCredentials(c.input);
    EXPECT_EQ(parts.url, c.url);
    EXPECT_EQ(parts.user, c.user);
    EXPECT_EQ(parts.password, c.password);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, SplitUrlCredentialsTest,
    ::testing::Values(
        CredentialCase{"ftp://u:p@host/dir/file", "ftp://host/dir/file", "u", "p"},
        CredentialCase{"ftp://user:pw@10.0.0.5:2121/a.zip", "ftp://10.0.0.5:2121/a.zip", "user",
                       "pw"},
        // No scheme: fetched over HTTP.
        CredentialCase{"host/file", "http://host/file", "", ""},
        // The split is at the first colon: the password keeps its own colons.
        CredentialCase{"ftp://u:pa:ss@host/file", "ftp://host/file", "u", "pa:ss"},
        // At the last at-sign of the authority: the host is what follows it.
        CredentialCase{"ftp://u:p@x@host/file", "ftp://host/file", "u", "p@x"},
        // Percent-encoded credentials are decoded; "%" without digits stays.
        CredentialCase{"ftp://u%3A1:p%40ss%3Aw0rd%2F@host:21/f", "ftp://host:21/f", "u:1",
                       "p@ss:w0rd/"},
        CredentialCase{"ftp://u:100%25%zz%4@host/f", "ftp://host/f", "u", "100%%zz%4"},
        // An at-sign in the query or path is no end of credentials.
        CredentialCase{"http://127.0.0.1:8000/f.zip?username=u&password=x@127.0.0.1:18912",
                       "http://127.0.0.1:8000/f.zip?username=u&password=x@127.0.0.1:18912", "", ""},
        CredentialCase{"http://host:80/a@b:c/f", "http://host:80/a@b:c/f", "", ""},
        CredentialCase{"http://host?p=a:b@c", "http://host?p=a:b@c", "", ""},
        // A colon after the at-sign is the port: no password, no split.
        CredentialCase{"ftp://u@host:21/f", "ftp://u@host:21/f", "", ""},
        // Credentials in the query only, with and without a port: sent whole.
        CredentialCase{"http://host/f.zip?username=u&password=p",
                       "http://host/f.zip?username=u&password=p", "", ""},
        CredentialCase{"http://127.0.0.1:8000/f.zip?username=u&password=p",
                       "http://127.0.0.1:8000/f.zip?username=u&password=p", "", ""},
        // An empty user name is no user-info part.
        CredentialCase{"ftp://:p@host/f", "ftp://:p@host/f", "", ""},
        CredentialCase{"ftp://u:@host/f", "ftp://host/f", "u", ""}));

TEST(EncodeUrlCredential, LeavesOnlyUnreservedCharactersAndRoundTrips) {
    const struct {
        const wchar_t* value;
        const wchar_t* encoded;
    } cases[] = {
        {L"", L""},
        {L"Pa55-word_.~", L"Pa55-word_.~"},
        {L"p@ss:w0rd", L"p%40ss%3Aw0rd"},
        {L"x@127.0.0.1:18912", L"x%40127.0.0.1%3A18912"},
        {L"a b/c?d#e&f=g%", L"a%20b%2Fc%3Fd%23e%26f%3Dg%25"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EncodeUrlCredential(c.value), c.encoded) << c.value;
        const std::string url = "ftp://" + text::WideToSystem(EncodeUrlCredential(L"u@1")) + ":" +
                                text::WideToSystem(EncodeUrlCredential(c.value)) + "@host/f";
        const UrlCredentials parts = SplitUrlCredentials(url);
        EXPECT_EQ(parts.url, "ftp://host/f");
        EXPECT_EQ(parts.user, "u@1");
        EXPECT_EQ(parts.password, text::WideToSystem(c.value));
    }
}

}  // namespace
