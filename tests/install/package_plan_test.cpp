/*
 * Tests how the install plan is chosen and fetched: the default runtime generation and its caption
 * for each OS code, which listed version counts as installed, and how PreparePlan and FetchPlan
 * use a local HTTP service. The fixture's handler answers "getver" with a body a test can replace.
 * It answers "needdown" with one package whose ver echoes the requested netver, or with an ER line
 * for 4.0. Tests can therefore trace which requests each call made and what it kept. PreparePlan
 * asks for the version first and stops there when that request fails.
 */
#include "install/package_plan.h"

#include <gtest/gtest.h>

#include "download/proxy_router.h"
#include "support/http_test_server.h"
#include "support/temp_dir.h"

namespace {

// In the table, codes 3 and 10 default to 2.0 and codes 11 and 12 default to 4.0. An explicit
// Net20 or Net40 choice gives its own caption whatever the code.
TEST(PackagePlan, DefaultGenerationAndCaptionFollowTheOsCode) {
    struct Case {
        int osCode;
        std::wstring netver;
        std::wstring defaultCaption;
    };
    const Case cases[] = {
        {3, L"2.0", L".net20安装版"},
        {10, L"2.0", L".net20安装版"},
        {11, L"4.0", L".net40安装版"},
        {12, L"4.0", L".net40安装版"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(DefaultNetVersion(c.osCode), c.netver);
        EXPECT_EQ(ChosenVersionCaption(RuntimeChoice::Default, c.osCode), c.defaultCaption);
        EXPECT_EQ(ChosenVersionCaption(RuntimeChoice::Net20, c.osCode), L".net20安装版");
        EXPECT_EQ(ChosenVersionCaption(RuntimeChoice::Net40, c.osCode), L".net40安装版");
    }
}

class PackagePlanFetch : public ::testing::Test {
  protected:
    void SetUp() override {
        service.Handle(
            "/inst/", [this](const httplib::Request& request, httplib::Response& response) {
                const std::string action = request.get_param_value("action");
                const std::string netver = request.get_param_value("netver");
                std::string body = "ER unknown";
                if (action == "getver")
                    body = getVer;
                if (action == "needdown")
                    body = netver == "4.0"
                               ? "ER no packages for 4.0"
                               : "OK[{'filename':'a.zip','filesize':'3','ver':'" + netver + "'}]";
                response.set_content(body, "text/plain");
            });
        // Points the context at this local server, so the install calls reach the handler above.
        context.serverList = {service.WideHostPort()};
    }

    ScopedTempDir temp;
    test_support::HttpTestServer service;
    // Body of the getver answer. A test may replace it before calling PreparePlan to make the
    // version request fail.
    std::string getVer = "OK[{'ver':'1.0'}]";
    CInstallContext context{ProxyRouter::Instance(), {}, temp / L"Install.log"};
};

TEST_F(PackagePlanFetch, OpeningThePageFetchesTheDefaultPlan) {
    InstallPlan plan;
    std::wstring error;
    // An empty requested version with OS code 10 falls back to 2.0. That value is stored as the
    // netver parameter and sent with needdown, and the getver answer's ver becomes DisplayVersion.
    ASSERT_TRUE(PreparePlan(context, L"", 10, plan, error));
    EXPECT_EQ(context.GetParam(L"netver"), L"2.0");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0][L"ver"], L"2.0");
    EXPECT_EQ(context.GetParam(L"DisplayVersion"), L"1.0");
}

TEST(InstalledVersion, IsTheOneAskedForElseTheFirstListed) {
    const ServiceRecordList versions = {{{L"ver", L"3.1"}}, {{L"ver", L"3.0"}}};
    // With no version asked for, the first record's ver is taken. An empty list, or records
    // without a ver key, give an empty string.
    EXPECT_EQ(InstalledVersion(L"", versions), L"3.1");
    EXPECT_EQ(InstalledVersion(L"3.0", versions), L"3.0");
    EXPECT_EQ(InstalledVersion(L"", {}), L"");
    EXPECT_EQ(InstalledVersion(L"", {{{L"date", L"2024"}}}), L"");
}

TEST_F(PackagePlanFetch, FailedRefetchKeepsThePlanButNotTheGeneration) {
    InstallPlan plan;
    std::wstring error;
    ASSERT_TRUE(PreparePlan(context, L"2.0", 12, plan, error));
    // The 4.0 refetch fails, yet netver already reads 4.0, while the plan still holds the 2.0
    // package from PreparePlan.
    EXPECT_FALSE(FetchPlan(context, L"4.0", plan, error));
    EXPECT_EQ(error, L"ER no packages for 4.0");
    EXPECT_EQ(context.GetParam(L"netver"), L"4.0");
    ASSERT_EQ(plan.size(), 1u);
    EXPECT_EQ(plan[0][L"ver"], L"2.0");
}

TEST_F(PackagePlanFetch, FailedVersionRequestStopsBeforeThePlan) {
    getVer = "ER unknown application";
    InstallPlan plan;
    std::wstring error;
    EXPECT_FALSE(PreparePlan(context, L"", 10, plan, error));
    EXPECT_EQ(error, L"ER unknown application");
    EXPECT_TRUE(plan.empty());
    // Only the getver request reached the server, so needdown was never sent.
    EXPECT_EQ(service.RequestCount(), 1u);
}

}  // namespace
