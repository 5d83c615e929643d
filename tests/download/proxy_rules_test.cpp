#include "download/proxy_rules.h"

#include <gtest/gtest.h>

namespace {

struct ProxyListCase {
    const char* list;
    const char* scheme;
    std::vector<std::string> proxies;
};

class ProxiesForSchemeTest : public ::testing::TestWithParam<ProxyListCase> {};

TEST_P(ProxiesForSchemeTest, NamesTheSchemesProxiesInOrder) {
    const ProxyListCase& c = GetParam();
    EXPECT_EQ(ProxiesForScheme(c.list, c.scheme), c.proxies) << c.list << " for " << c.scheme;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ProxiesForSchemeTest,
    ::testing::Values(
        // One proxy for every scheme.
        ProxyListCase{"proxy.corp:8080", "https", {"http://proxy.corp:8080"}},
        ProxyListCase{"proxy.corp:8080", "ftp", {"http://proxy.corp:8080"}},
        // Several, as WinHTTP lists a script's answer; ';' or blanks separate.
        ProxyListCase{"a:1;b:2", "http", {"http://a:1", "http://b:2"}},
        ProxyListCase{" a:1  b:2 ;", "http", {"http://a:1", "http://b:2"}},
        // Per protocol: each scheme its own, keys in any case.
        ProxyListCase{"http=h:80;https=s:443;ftp=f:21", "http", {"http://h:80"}},
        ProxyListCase{"http=h:80;HTTPS=s:443;ftp=f:21", "https", {"http://s:443"}},
        ProxyListCase{"http=h:80;https=s:443;ftp=f:21", "ftp", {"http://f:21"}},
        // A scheme without an entry of its own is direct, unless socks= serves it.
        ProxyListCase{"http=h:80", "https", {}},
        ProxyListCase{"http=h:80;socks=k:1080", "ftp", {"socks4://k:1080"}},
        ProxyListCase{"http=h:80;socks=k:1080", "http", {"http://h:80"}},
        // An entry that names its own kind of proxy keeps it.
        ProxyListCase{"https=socks5://k:1080", "https", {"socks5://k:1080"}},
        ProxyListCase{"http://h:3128", "ftp", {"http://h:3128"}},
        // Empty values and lists name nothing.
        ProxyListCase{"http=;https=s:1", "http", {}}, ProxyListCase{"", "http", {}},
        ProxyListCase{" ; ", "http", {}}));

struct BypassCase {
    const char* list;
    const char* server;
    bool bypassed;
};

class BypassListTest : public ::testing::TestWithParam<BypassCase> {};

TEST_P(BypassListTest, MatchesHostPatterns) {
    const BypassCase& c = GetParam();
    EXPECT_EQ(BypassListMatches(c.list, c.server), c.bypassed) << c.list << " / " << c.server;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BypassListTest,
    ::testing::Values(
        // <local>: host names without a dot, whatever the port.
        BypassCase{"<local>", "intranet", true}, BypassCase{"<local>", "intranet:8080", true},
        BypassCase{"<local>", "intranet.corp", false}, BypassCase{"<LOCAL>", "files", true},
        // Wildcards, without regard to case.
        BypassCase{"*.corp.example", "files.corp.example", true},
        BypassCase{"*.corp.example", "corp.example", false},
        BypassCase{"*.Corp.Example", "FILES.corp.example:21", true},
        BypassCase{"10.*", "10.1.2.3", true}, BypassCase{"10.*", "110.1.2.3", false},
        BypassCase{"*", "anything.example", true}, BypassCase{"a*c*e", "abcde", true},
        BypassCase{"a*c*e", "abcd", false},
        // An exact name is only itself.
        BypassCase{"mirror.example", "mirror.example:8001", true},
        BypassCase{"mirror.example", "www.mirror.example", false},
        // A pattern with a port matches host and port.
        BypassCase{"mirror.example:8001", "mirror.example:8001", true},
        BypassCase{"mirror.example:8001", "mirror.example:8002", false},
        BypassCase{"*:8001", "anywhere:8001", true},
        // A scheme in front of a pattern is ignored.
        BypassCase{"http://*.example", "a.example", true},
        // Lists: ';', ',' and blanks separate; the first match wins.
        BypassCase{"a.example;<local>  *.corp", "x.corp", true},
        BypassCase{"a.example, b.example", "b.example", true},
        BypassCase{"a.example;b.example", "c.example", false}, BypassCase{"", "a.example", false},
        BypassCase{";;", "a.example", false}));

struct UrlPartsCase {
    const char* url;
    const char* scheme;
    const char* server;
};

class UrlPartsTest : public ::testing::TestWithParam<UrlPartsCase> {};

TEST_P(UrlPartsTest, TakesSchemeAndServer) {
    const UrlPartsCase& c = GetParam();
    EXPECT_EQ(UrlScheme(c.url), c.scheme);
    EXPECT_EQ(UrlServer(c.url), c.server);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, UrlPartsTest,
    ::testing::Values(UrlPartsCase{"https://Svc.Example/inst/?a=b", "https", "svc.example"},
                      UrlPartsCase{"HTTP://127.0.0.1:8000/x", "http", "127.0.0.1:8000"},
                      UrlPartsCase{"ftp://u:p@w@mirror:2121/f", "ftp", "mirror:2121"},
                      UrlPartsCase{"host:1?x=y/z", "http", "host:1"},
                      UrlPartsCase{"http://h#frag", "http", "h"}));

TEST(ProxyForLogTest, LeavesNoCredentials) {
    EXPECT_EQ(ProxyForLog("http://user:Secret.1@proxy:3128"), "http://proxy:3128");
    EXPECT_EQ(ProxyForLog("user:p@ss@proxy:3128"), "proxy:3128");
    EXPECT_EQ(ProxyForLog("socks5://proxy:1080"), "socks5://proxy:1080");
    EXPECT_TRUE(ProxyHasCredentials("http://u:p@proxy:1"));
    EXPECT_FALSE(ProxyHasCredentials("http://proxy:1"));
}

}  // namespace
