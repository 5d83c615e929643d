/*
 * Tests how startup parameters are gathered: semicolon-separated key=value words from the command
 * tail, and the FileDescription of version resources. It also tests the per-key choice among
 * command line, tag, version resource and default, with the Startup and Tag lines that choice
 * logs. Cases build a fresh context each, so earlier values cannot leak in, while the fixture's
 * context serves the single-case tests.
 */
#include "app/startup_params.h"

#include <gtest/gtest.h>

#include "app/install_context.h"
#include "app/version_updater.h"
#include "download/proxy_router.h"
#include "platform/file.h"
#include "platform/text_codec.h"
#include "support/temp_dir.h"
#include "version_block_builder.h"

namespace {

// A command tail, and the comname, appid and --ver values expected after reading it.
struct CommandLineCase {
    std::wstring tail;
    std::wstring comname;
    std::wstring appid;
    std::wstring version;
};

class StartupParamsTest : public ::testing::Test {
  protected:
    ScopedTempDir temp;
    // Declared after temp because the log path is built from it.
    CInstallContext context{ProxyRouter::Instance(), {}, temp / L"Install.log"};
};

TEST_F(StartupParamsTest, CommandLineWords) {
    const CommandLineCase cases[] = {
        {L"comname=Vornel;appid=qz;--ver=2.1", L"Vornel", L"qz", L"2.1"},
        {L"--ver=2.1", L"Vornel", L"qz", L"2.1"},
        {L";;appid=a=b;;", L"Vornel", L"a=b", L""},
        {L"silent", L"Vornel", L"qz", L""},
        {L" appid=x", L"Vornel", L"qz", L""},  // the key begins with the blank
        {L"appid=one;appid=two", L"Vornel", L"two", L""},
        {L"comname=\u7ef4\u8bfa;appid=\u6f14\u793a", L"\u7ef4\u8bfa", L"\u6f14\u793a", L""},
        {L"--ver=1;--ver=;x=y", L"Vornel", L"qz", L""},
        {L"=;==;comname=", L"", L"qz", L""},
        // Quotes that group the tail or one value on a Windows command line.
        {L"\"comname=V W;appid=qz;--ver=3\"", L"V W", L"qz", L"3"},
        {L"appid=\"a b\";comname=x", L"x", L"a b", L""},
    };
    // Each word splits at its first =, so appid=a=b gives a=b. A key may begin with a blank. Later
    // words overwrite earlier ones even with an empty value, so --ver=1;--ver= leaves --ver empty.
    // Keys not given keep the defaults Vornel and qz.
    for (const auto& c : cases) {
        CInstallContext fresh(ProxyRouter::Instance(), {}, temp / L"Install.log");
        ReadCommandLineParams(fresh, c.tail);
        EXPECT_EQ(fresh.GetParam(L"comname"), c.comname) << c.tail;
        EXPECT_EQ(fresh.GetParam(L"appid"), c.appid) << c.tail;
        EXPECT_EQ(fresh.GetParam(L"--ver"), c.version) << c.tail;
    }
}

// A word without = becomes the value of the empty key.
TEST_F(StartupParamsTest, WordsWithoutEqualsSignGoUnderTheEmptyKey) {
    ReadCommandLineParams(context, L"silent;comname=A");
    EXPECT_EQ(context.GetParam(L""), L"silent");
    EXPECT_EQ(context.GetParam(L"comname"), L"A");
}

TEST_F(StartupParamsTest, FileDescriptionOfEachTableInStoredOrder) {
    struct Case {
        std::vector<VersionBlockBuilder::Table> tables;
        std::wstring comname;
        std::wstring appid;
    };
    // Tables are read in stored order, and a later table's values overwrite an earlier one's. A
    // description with no key=value words leaves comname empty while appid keeps qz. In the last
    // row the key name is matched in any letter case, and comname=comname=E;x;appid=F gives
    // comname E and appid x;F.
    const Case cases[] = {
        {{{u"080404b0", {{u"FileDescription", u"comname=Vornel;appid=qz"}}}}, L"Vornel", L"qz"},
        {{{u"080404b0", {{u"FileDescription", u"qz"}}}}, L"", L"qz"},
        {{{u"080404b0", {{u"CompanyName", u"X"}}}}, L"Vornel", L"qz"},  // no description
        {{{u"080404b0", {{u"FileDescription", u"comname=A;appid=B"}}},
          {u"040904b0", {{u"FileDescription", u"comname=C;appid=D"}}}},
         L"C",
         L"D"},
        {{{u"080404b0", {{u"filedescription", u"comname=comname=E;x;appid=F"}}}}, L"E", L"x;F"},
    };
    for (const auto& c : cases) {
        CInstallContext fresh(ProxyRouter::Instance(), {}, temp / L"Install.log");
        CVersionUpdater info;
        // The version block is built in memory and loaded, so no file resource is needed.
        ASSERT_TRUE(info.LoadBlock(VersionBlockBuilder::Build(c.tables)));
        ReadFileDescriptionParams(fresh, info);
        EXPECT_EQ(fresh.GetParam(L"comname"), c.comname);
        EXPECT_EQ(fresh.GetParam(L"appid"), c.appid);
    }
}

TEST_F(StartupParamsTest, EmptyCommandLineReadsTheInstallersOwnDescription) {
    // The test program carries the installer's version block (built from the same
    // resource script), whose default description is comname=Vornel;appid=qz.
    context.SetParam(L"comname", L"other");
    context.SetParam(L"appid", L"other");
    // An empty tail reads the program's own description, which overwrites the values set just
    // before.
    ReadStartupParams(context, L"");
    EXPECT_EQ(context.GetParam(L"comname"), L"Vornel");
    EXPECT_EQ(context.GetParam(L"appid"), L"qz");
}

TEST_F(StartupParamsTest, CommandLineWordsComeWithTheDescriptionOfTheInstallerItself) {
    // The test program has no signature: no tag, and the description gives what the
    // command line leaves out.
    ReadStartupParams(context, L"--ver=2.1;ui=console");
    EXPECT_EQ(context.GetParam(L"comname"), L"Vornel");
    EXPECT_EQ(context.GetParam(L"appid"), L"qz");
    EXPECT_EQ(context.GetParam(L"--ver"), L"2.1");
    EXPECT_EQ(context.GetParam(L"ui"), L"console");
}

// Each key from the first source that gives it: command line, tag, version resource,
// built-in default.
TEST_F(StartupParamsTest, KeyByKeyFromTheFirstSourceThatGivesIt) {
    // The tail, an optional tag, an optional description, and the Startup and Tag log lines
    // expected. Each Startup entry names the source chosen for its key.
    struct Case {
        std::wstring tail;
        std::optional<std::string> tag;
        std::u16string description;  // empty: no FileDescription
        std::wstring startupLine;
        std::wstring tagLine;  // empty: none
    };
    // The tag gives all three keys, so any key the command line leaves out comes from the tag
    // before the description is consulted.
    const std::string tag = "comname=Tagged;appid=tg;--ver=2.0";
    const Case cases[] = {
        {L"", std::nullopt, u"", L"comname=Vornel (default); appid=qz (default); --ver= (default)",
         L""},
        {L"", std::nullopt, u"comname=Desc;appid=ds",
         L"comname=Desc (version resource); appid=ds (version resource); --ver= (default)", L""},
        // Any word on the command line used to hide the description.
        {L"ui=console", std::nullopt, u"comname=Desc;appid=ds",
         L"comname=Desc (version resource); appid=ds (version resource); --ver= (default)", L""},
        {L"ui=console", tag, u"comname=Desc;appid=ds",
         L"comname=Tagged (tag); appid=tg (tag); --ver=2.0 (tag)",
         L"Tag\tcomname=Tagged;appid=tg;--ver=2.0"},
        {L"appid=cl", tag, u"comname=Desc;appid=ds",
         L"comname=Tagged (tag); appid=cl (command line); --ver=2.0 (tag)",
         L"Tag\tcomname=Tagged;appid=tg;--ver=2.0"},
        {L"comname=Cl;appid=cl;--ver=3", tag, u"comname=Desc;appid=ds",
         L"comname=Cl (command line); appid=cl (command line); --ver=3 (command line)",
         L"Tag\tcomname=Tagged;appid=tg;--ver=2.0"},
        {L"--ver=", tag, u"", L"comname=Tagged (tag); appid=tg (tag); --ver= (command line)",
         L"Tag\tcomname=Tagged;appid=tg;--ver=2.0"},
        {L"", std::string("appid=tg"), u"comname=Desc;appid=ds",
         L"comname=Desc (version resource); appid=tg (tag); --ver= (default)", L"Tag\tappid=tg"},
        {L"comname=Cl", std::nullopt, u"",
         L"comname=Cl (command line); appid=qz (default); --ver= (default)", L""},
        {L"", std::string("comname=Evil;server=evil.example"), u"comname=Desc;appid=ds",
         L"comname=Desc (version resource); appid=ds (version resource); --ver= (default)",
         L"Tag\tignored, names the key \"server\""},
        {L"", std::string("appid=\xff"), u"",
         L"comname=Vornel (default); appid=qz (default); --ver= (default)",
         L"Tag\tignored, not UTF-8"},
    };
    for (const auto& c : cases) {
        const std::wstring log = temp / L"startup.log";
        // The log is emptied first, so the searches below see only this case's lines.
        platform::WriteWholeFile(log, "");
        CInstallContext fresh(ProxyRouter::Instance(), {}, log);
        CVersionUpdater info;
        StartupSources sources;
        sources.commandTail = c.tail;
        sources.tag = c.tag;
        // versionInfo is set only when a description is given.
        if (!c.description.empty()) {
            ASSERT_TRUE(info.LoadBlock(VersionBlockBuilder::Build(
                {{u"080404b0", {{u"FileDescription", c.description}}}})));
            sources.versionInfo = &info;
        }
        // A traced case: with tail appid=cl and the tag, appid comes from the command line, while
        // comname and --ver come from the tag even though the description also gives comname.
        ApplyStartupParams(fresh, sources);
        std::string bytes;
        ASSERT_TRUE(platform::ReadWholeFile(log, bytes));
        const std::wstring text = text::Utf8ToWide(bytes);
        EXPECT_NE(text.find(L"\tStartup\t" + c.startupLine + L"\r\n"), std::wstring::npos)
            << c.tail << "\n"
            << text;
        // A Tag line appears whenever a tag is supplied, ignored tags included. For an ignored tag
        // the line gives the reason instead of the words: a tag naming the key server, or a tag
        // that is not UTF-8.
        EXPECT_EQ(text.find(L"\tTag\t") != std::wstring::npos, !c.tagLine.empty()) << text;
        if (!c.tagLine.empty()) {
            EXPECT_NE(text.find(L"\t" + c.tagLine + L"\r\n"), std::wstring::npos) << text;
        }
        // The other words of the command line are kept.
        if (c.tail == L"ui=console") {
            EXPECT_EQ(fresh.GetParam(L"ui"), L"console");
        }
    }
}

}  // namespace
