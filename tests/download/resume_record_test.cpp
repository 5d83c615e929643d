// The record of a partial download: what survives a round trip, what is refused as torn or
// garbled, and when a saved record may be continued.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "download/resume_record.h"

namespace {

constexpr int64_t kBlock = 131072;

ResumeRecord Sample() {
    ResumeRecord record;
    record.name = "app.zip";
    record.size = 5 * kBlock + 7;  // six blocks, the last one short
    record.sha256 = std::string(64, 'a');
    record.validators = {{"http://127.0.0.1:8001/qz/app.zip", "etag \"v1\""},
                         {"ftp://127.0.0.1:2121/qz/app.zip", "mtime 1700000000"}};
    record.done = {true, false, true, true, false, true};
    return record;
}

TEST(ResumeRecord, RoundTripKeepsEveryField) {
    const ResumeRecord record = Sample();
    ResumeRecord parsed;
    ASSERT_TRUE(ParseResumeRecord(FormatResumeRecord(record), kBlock, parsed));
    EXPECT_EQ(parsed.name, record.name);
    EXPECT_EQ(parsed.size, record.size);
    EXPECT_EQ(parsed.sha256, record.sha256);
    EXPECT_EQ(parsed.validators, record.validators);
    EXPECT_EQ(parsed.done, record.done);
    EXPECT_EQ(parsed.DoneBytes(kBlock), 3 * kBlock + 7);

    ResumeRecord bare;
    bare.name = "x";
    bare.size = 1;
    bare.done = {false};
    ASSERT_TRUE(ParseResumeRecord(FormatResumeRecord(bare), kBlock, parsed));
    EXPECT_TRUE(parsed.sha256.empty());
    EXPECT_TRUE(parsed.validators.empty());
    EXPECT_EQ(parsed.done, std::vector<bool>{false});
}

TEST(ResumeRecord, GrowsByAQuarterBytePerBlock) {
    ResumeRecord large = Sample();
    large.size = 4000 * kBlock;
    large.done.assign(4000, true);
    // A bitmap, not a list: 4000 blocks add 1000 hexadecimal digits to the fixed part.
    EXPECT_LE(FormatResumeRecord(large).size(), FormatResumeRecord(Sample()).size() + 1000 + 8);
}

TEST(ResumeRecord, TornOrGarbledTextIsRefused) {
    const std::string whole = FormatResumeRecord(Sample());
    std::vector<std::pair<std::string, std::string>> cases;
    for (size_t cut : {size_t{0}, size_t{10}, whole.size() / 2, whole.size() - 1})
        cases.emplace_back("cut at " + std::to_string(cut), whole.substr(0, cut));
    for (size_t at : {size_t{3}, whole.find("size ") + 6, whole.find("blocks ") + 10}) {
        std::string flipped = whole;
        flipped[at] = static_cast<char>(flipped[at] ^ 0x01);
        cases.emplace_back("byte flipped at " + std::to_string(at), flipped);
    }
    cases.emplace_back("trailing text", whole + "x");
    cases.emplace_back("empty", "");
    for (const auto& [label, text] : cases) {
        ResumeRecord parsed = Sample();
        parsed.name = "unchanged";
        EXPECT_FALSE(ParseResumeRecord(text, kBlock, parsed)) << label;
        EXPECT_EQ(parsed.name, "unchanged") << label;
    }
}

TEST(ResumeRecord, ABitmapThatDoesNotFitTheSizeIsRefused) {
    ResumeRecord record = Sample();
    // Well formed, checksum right, but the size claims another number of blocks.
    record.done.push_back(false);
    ResumeRecord parsed;
    EXPECT_FALSE(ParseResumeRecord(FormatResumeRecord(record), kBlock, parsed));
    record.done.resize(5);
    EXPECT_FALSE(ParseResumeRecord(FormatResumeRecord(record), kBlock, parsed));
    // The same bitmap read with another block size.
    EXPECT_FALSE(ParseResumeRecord(FormatResumeRecord(Sample()), 2 * kBlock, parsed));
}

TEST(ResumeRecord, WhenASavedRecordMayBeContinued) {
    struct Case {
        const char* label;
        void (*change)(ResumeRecord& saved, ResumeRecord& current);
        bool resumes;
    };
    const Case cases[] = {
        {"the same file", [](ResumeRecord&, ResumeRecord&) {}, true},
        {"another package", [](ResumeRecord&, ResumeRecord& c) { c.name = "other.zip"; }, false},
        {"another size", [](ResumeRecord&, ResumeRecord& c) { c.size += 1; }, false},
        {"another digest", [](ResumeRecord&, ResumeRecord& c) { c.sha256 = std::string(64, 'b'); },
         false},
        {"digest now stated", [](ResumeRecord& s, ResumeRecord&) { s.sha256.clear(); }, false},
        // With a digest the validators do not matter: the digest proves the file.
        {"digest, validator changed",
         [](ResumeRecord&, ResumeRecord& c) { c.validators[0].second = "etag \"v2\""; }, true},
        {"digest, another mirror",
         [](ResumeRecord&, ResumeRecord& c) { c.validators[0].first = "http://other/app.zip"; },
         true},
        {"no digest, validators equal",
         [](ResumeRecord& s, ResumeRecord& c) { s.sha256.clear(), c.sha256.clear(); }, true},
        {"no digest, one validator changed",
         [](ResumeRecord& s, ResumeRecord& c) {
             s.sha256.clear(), c.sha256.clear();
             c.validators[1].second = "mtime 1700000001";
         },
         false},
        {"no digest, a mirror not in the record",
         [](ResumeRecord& s, ResumeRecord& c) {
             s.sha256.clear(), c.sha256.clear();
             c.validators.emplace_back("http://third/app.zip", "etag \"v1\"");
         },
         false},
        {"no digest, a mirror without validator",
         [](ResumeRecord& s, ResumeRecord& c) {
             s.sha256.clear(), c.sha256.clear();
             s.validators[0].second.clear(), c.validators[0].second.clear();
         },
         false},
        {"neither digest nor validator",
         [](ResumeRecord& s, ResumeRecord& c) {
             s.sha256.clear(), c.sha256.clear();
             s.validators.clear(), c.validators.clear();
         },
         false},
    };
    for (const Case& c : cases) {
        ResumeRecord saved = Sample();
        ResumeRecord current = Sample();
        current.done.assign(current.done.size(), false);
        c.change(saved, current);
        EXPECT_EQ(ResumeMismatch(saved, current).empty(), c.resumes) << c.label;
    }
}

TEST(ResumeRecord, MirrorKeyDropsCredentialsAndQuery) {
    EXPECT_EQ(MirrorKey("ftp://user:secret@127.0.0.1:2121/qz/app.zip"),
              "ftp://127.0.0.1:2121/qz/app.zip");
    EXPECT_EQ(MirrorKey("http://127.0.0.1:8001/qz/app.zip?username=u&password=p"),
              "http://127.0.0.1:8001/qz/app.zip");
}

}  // namespace
