// The throttle of the download page's screen-reader announcements, on a clock the test
// moves by hand.
#include "ui/change_throttle.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using std::chrono::milliseconds;

struct ManualClock {
    std::chrono::steady_clock::time_point now{std::chrono::hours(1)};
    ChangeThrottle::Clock Function() {
        return [this] { return now; };
    }
};

TEST(ChangeThrottleTest, AnnouncesAtMostOncePerIntervalAndNeverLosesTheLastChange) {
    // Each step: the time moved on, whether a change happened, whether it is announced now.
    struct Step {
        int advanceMs;
        bool change;
        bool announced;
    };
    const std::vector<Step> steps = {
        {0, false, false},                      // nothing changed: nothing to say
        {0, true, true},                        // the first change is told at once
        {100, true, false},                     // too soon: held back
        {400, false, false},                    // still too soon, still waiting
        {499, false, false},                    // 999 ms after the last announcement
        {1, false, true},                       // a second has passed: the waiting change is told
        {0, false, false},                      // and only once
        {5000, false, false},                   // a quiet page says nothing, however long
        {0, true, true},                        // a change after a quiet second goes at once
        {999, true, false},   {1, true, true},  // changes on every poll: one announcement a second
    };
    ManualClock clock;
    ChangeThrottle throttle(clock.Function(), milliseconds(1000));
    for (size_t i = 0; i < steps.size(); ++i) {
        SCOPED_TRACE(i);
        clock.now += milliseconds(steps[i].advanceMs);
        if (steps[i].change)
            throttle.Changed();
        EXPECT_EQ(throttle.TakeDue(), steps[i].announced);
    }
}

TEST(ChangeThrottleTest, ChangesEveryTickOfAnHourGiveOneAnnouncementPerSecond) {
    ManualClock clock;
    ChangeThrottle throttle(clock.Function(), milliseconds(1000));
    int announced = 0;
    // The page's 150 ms tick for an hour, a change on every tick.
    for (int tick = 0; tick < 24000; ++tick) {
        throttle.Changed();
        if (throttle.TakeDue())
            ++announced;
        clock.now += milliseconds(150);
    }
    // 3600 s at 150 ms: an announcement every 7th tick (1050 ms), the first at once.
    EXPECT_EQ(announced, 3429);
    EXPECT_TRUE(throttle.Waiting());
}

}  // namespace
