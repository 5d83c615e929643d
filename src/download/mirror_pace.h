#pragma once
// The block rates of a run's mirrors over its latest blocks, to find a mirror that delivers
// far more slowly than the others: the blocks still waiting for it go to the faster ones.
// Blocks still in flight count too, so that the threads waiting on a slow mirror do not all
// have to see their first block through before the others are told.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <utility>
#include <vector>

struct BlockInFlight {
    size_t mirror = 0;
    int64_t length = 0;     // bytes of the whole block
    int64_t received = 0;   // bytes received so far
    int64_t startedMs = 0;  // when its fetch began, on the clock Judge is given
};

class MirrorPace {
  public:
    static constexpr size_t kWindow = 20;  // latest blocks judged
    // A mirror is slow below this share of the median block rate of the others. Not a
    // quarter: an FTP mirror, whose every block costs a connection of its own, delivers
    // blocks at about that share of an HTTP mirror's rate and still carries a third of the
    // bytes.
    static constexpr double kSlowShare = 0.125;

    void Reset(size_t mirrorCount);
    // Notes a finished block of `bytes` that took `milliseconds`.
    void Record(size_t mirror, int64_t bytes, int64_t milliseconds);
    // Judges every mirror by its latest finished blocks and by the blocks in flight that
    // have taken longer than a whole block takes at the slow share of the others' median
    // rate; returns the mirrors this made slow (each once per run). The last mirror that
    // is not slow never becomes slow.
    std::vector<size_t> Judge(const std::vector<BlockInFlight>& flying, int64_t nowMs);
    bool IsSlow(size_t mirror) const { return mirror < slow_.size() && slow_[mirror]; }
    // `mirror`, or when it is slow one of the others in turn.
    size_t Redeal(size_t mirror);

  private:
    // The median rate of the latest finished blocks of mirrors other than `mirror` that
    // are not slow; 0 when there are too few to say.
    double OthersMedian(size_t mirror) const;

    std::deque<std::pair<size_t, double>> recent_;  // mirror, bytes per millisecond
    std::vector<bool> slow_;
    size_t nextFast_ = 0;
};
