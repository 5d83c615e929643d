#include "download/mirror_pace.h"

#include <algorithm>

void MirrorPace::Reset(size_t mirrorCount) {
    recent_.clear();
    slow_.assign(mirrorCount, false);
    nextFast_ = 0;
}

void MirrorPace::Record(size_t mirror, int64_t bytes, int64_t milliseconds) {
    if (mirror >= slow_.size() || bytes <= 0)
        return;
    recent_.emplace_back(mirror, static_cast<double>(bytes) /
                                     static_cast<double>(std::max<int64_t>(1, milliseconds)));
    if (recent_.size() > kWindow)
        recent_.pop_front();
}

double MirrorPace::OthersMedian(size_t mirror) const {
    std::vector<double> rates;
    for (const auto& [which, rate] : recent_)
        if (which != mirror && !slow_[which])
            rates.push_back(rate);
    if (rates.size() < 2)
        return 0;
    const auto middle = rates.begin() + static_cast<std::ptrdiff_t>(rates.size() / 2);
    std::nth_element(rates.begin(), middle, rates.end());
    return *middle;
}

std::vector<size_t> MirrorPace::Judge(const std::vector<BlockInFlight>& flying, int64_t nowMs) {
    std::vector<size_t> newlySlow;
    for (size_t m = 0; m < slow_.size(); ++m) {
        if (slow_[m] || std::count(slow_.begin(), slow_.end(), false) < 2)
            continue;
        const double median = OthersMedian(m);
        if (median <= 0)
            continue;
        double total = 0;
        size_t count = 0;
        for (const auto& [which, rate] : recent_)
            if (which == m)
                total += rate, ++count;
        size_t samples = recent_.size();
        for (const BlockInFlight& block : flying) {
            const int64_t elapsed = std::max<int64_t>(1, nowMs - block.startedMs);
            // Still in flight after the time a whole block takes at the slow share: slow by
            // any measure. A younger block may only be waiting for its first bytes.
            if (block.mirror != m || static_cast<double>(elapsed) * kSlowShare * median <
                                         static_cast<double>(block.length))
                continue;
            total += static_cast<double>(block.received) / static_cast<double>(elapsed);
            ++count;
            ++samples;
        }
        // Half a window at least, so that the first blocks of a run do not decide, and two
        // blocks of the mirror: one unlucky block says little.
        if (samples < kWindow / 2 || count < 2)
            continue;
        if (total / static_cast<double>(count) < kSlowShare * median) {
            slow_[m] = true;
            newlySlow.push_back(m);
        }
    }
    return newlySlow;
}

size_t MirrorPace::Redeal(size_t mirror) {
    if (!IsSlow(mirror))
        return mirror;
    for (size_t tried = 0; tried < slow_.size(); ++tried) {
        const size_t candidate = nextFast_++ % slow_.size();
        if (!slow_[candidate])
            return candidate;
    }
    return mirror;
}
