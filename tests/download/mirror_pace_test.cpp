// Finding the mirror that delivers far more slowly than the others.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "download/mirror_pace.h"

namespace {

constexpr int64_t kBlock = 131072;

// Feeds blocks alternately from each mirror, mirror m taking times[m] ms per block, and
// returns every mirror reported slow, in order.
std::vector<size_t> Feed(MirrorPace& pace, const std::vector<int64_t>& times, int blocks) {
    std::vector<size_t> reported;
    for (int i = 0; i < blocks; ++i) {
        const size_t mirror = static_cast<size_t>(i) % times.size();
        pace.Record(mirror, kBlock, times[mirror]);
        for (const size_t slow : pace.Judge({}, 0))
            reported.push_back(slow);
    }
    return reported;
}

TEST(MirrorPace, OnlyAMirrorFarBelowTheMedianIsSlow) {
    struct Case {
        const char* label;
        std::vector<int64_t> times;  // ms per block, per mirror
        std::vector<size_t> slow;
    };
    const Case cases[] = {
        {"equally fast", {400, 400}, {}},
        {"somewhat slower", {400, 1000}, {}},
        // An FTP mirror's blocks each cost a connection of their own: it still helps.
        {"a quarter of the speed", {400, 1600}, {}},
        {"a tenth of the speed", {400, 4000}, {1}},
        {"three mirrors, one slow", {400, 450, 5000}, {2}},
    };
    for (const Case& c : cases) {
        MirrorPace pace;
        pace.Reset(c.times.size());
        // Reported once, however many blocks follow.
        EXPECT_EQ(Feed(pace, c.times, 100), c.slow) << c.label;
        for (size_t m = 0; m < c.times.size(); ++m) {
            const bool slow = std::find(c.slow.begin(), c.slow.end(), m) != c.slow.end();
            EXPECT_EQ(pace.IsSlow(m), slow) << c.label << " mirror " << m;
        }
    }
}

TEST(MirrorPace, TheFirstBlocksDoNotDecide) {
    MirrorPace pace;
    pace.Reset(2);
    EXPECT_TRUE(Feed(pace, {400, 4000}, static_cast<int>(MirrorPace::kWindow / 2) - 1).empty());
}

// Blocks still in flight judge a mirror before any of its blocks has finished: ten blocks of
// the fast mirror (mirror 0) took 100 ms each; the blocks of mirror 1 are in flight since
// the clock's start.
TEST(MirrorPace, BlocksInFlightJudgeAMirrorBeforeItsFirstBlockEnds) {
    struct Case {
        const char* label;
        std::vector<BlockInFlight> flying;
        int64_t nowMs;
        bool slow;
    };
    const BlockInFlight trickle{1, kBlock, kBlock / 40, 0};  // a fortieth in 1 s
    const BlockInFlight nothingYet{1, kBlock, 0, 0};
    // At the slow share of the fast mirror's rate a whole block takes 800 ms: a block in
    // flight for longer is slower than that share, however much of it has come.
    const Case cases[] = {
        {"no block of it in flight", {}, 1000, false},
        {"two blocks trickling", {trickle, trickle}, 1000, true},
        {"two blocks with no byte yet", {nothingYet, nothingYet}, 1000, true},
        {"a single block says little", {trickle}, 1000, false},
        {"younger than a block at the slow share", {nothingYet, nothingYet}, 790, false},
        {"nearly through at the slow share",
         {{1, kBlock, kBlock - 1, 0}, {1, kBlock, kBlock - 1, 0}},
         800,
         true},
        {"blocks of the fast mirror itself", {{0, kBlock, 0, 0}, {0, kBlock, 0, 0}}, 1000, false},
    };
    for (const Case& c : cases) {
        MirrorPace pace;
        pace.Reset(2);
        for (int i = 0; i < 10; ++i)
            pace.Record(0, kBlock, 100);
        const std::vector<size_t> slow = pace.Judge(c.flying, c.nowMs);
        EXPECT_EQ(slow, c.slow ? std::vector<size_t>{1} : std::vector<size_t>{}) << c.label;
        EXPECT_EQ(pace.IsSlow(1), c.slow) << c.label;
        EXPECT_FALSE(pace.IsSlow(0)) << c.label;
        // Reported once.
        EXPECT_TRUE(pace.Judge(c.flying, c.nowMs).empty()) << c.label;
    }
}

// Finished blocks of the slow mirror and blocks in flight are judged together: its blocks
// that did finish at a fair pace outweigh one stuck block.
TEST(MirrorPace, FinishedBlocksOfTheMirrorCountBesideThoseInFlight) {
    MirrorPace pace;
    pace.Reset(2);
    for (int i = 0; i < 10; ++i) {
        pace.Record(0, kBlock, 100);
        pace.Record(1, kBlock, 120);
    }
    const BlockInFlight stuck{1, kBlock, 0, 0};
    EXPECT_TRUE(pace.Judge({stuck, stuck}, 5000).empty());
    EXPECT_FALSE(pace.IsSlow(1));
}

// Before half a window of blocks, counting those in flight, nothing is decided.
TEST(MirrorPace, TooFewBlocksInFlightDoNotDecide) {
    MirrorPace pace;
    pace.Reset(2);
    for (int i = 0; i < 5; ++i)
        pace.Record(0, kBlock, 100);
    const BlockInFlight stuck{1, kBlock, 0, 0};
    EXPECT_TRUE(pace.Judge({stuck, stuck, stuck, stuck}, 5000).empty());
    EXPECT_EQ(pace.Judge({stuck, stuck, stuck, stuck, stuck}, 5000), std::vector<size_t>{1});
}

TEST(MirrorPace, BlocksOfASlowMirrorAreDealtToTheOthersInTurn) {
    MirrorPace pace;
    pace.Reset(3);
    Feed(pace, {400, 5000, 420}, 60);
    ASSERT_TRUE(pace.IsSlow(1));
    EXPECT_EQ(pace.Redeal(0), 0u);
    EXPECT_EQ(pace.Redeal(2), 2u);
    const size_t first = pace.Redeal(1);
    const size_t second = pace.Redeal(1);
    EXPECT_NE(first, 1u);
    EXPECT_NE(second, 1u);
    EXPECT_NE(first, second);
    // A new run starts with every mirror trusted again.
    pace.Reset(3);
    EXPECT_EQ(pace.Redeal(1), 1u);
}

}  // namespace
