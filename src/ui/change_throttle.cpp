/*
 * Implements the throttle with two flags and the time of the last announcement.
 */
#include "ui/change_throttle.h"

#include <utility>

ChangeThrottle::ChangeThrottle(Clock clock, std::chrono::milliseconds interval)
    : clock_(std::move(clock)), interval_(interval) {}

void ChangeThrottle::Changed() {
    waiting_ = true;
}

bool ChangeThrottle::TakeDue() {
    if (!waiting_)
        return false;
    const auto now = clock_();
    // The first change is due at once; later ones only once the interval has passed since the
    // last.
    if (announced_ && now - last_ < interval_)
        return false;
    waiting_ = false;
    announced_ = true;
    last_ = now;
    return true;
}
