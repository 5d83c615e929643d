#pragma once
// Holds back announcements of a changing control so that a screen reader hears at most one
// per interval: a change is announced at once when the last announcement is old enough,
// otherwise it waits for a later poll (the page's progress tick), so the last state is
// never lost.
#include <chrono>
#include <functional>

class ChangeThrottle {
  public:
    using Clock = std::function<std::chrono::steady_clock::time_point()>;

    explicit ChangeThrottle(Clock clock = &std::chrono::steady_clock::now,
                            std::chrono::milliseconds interval = std::chrono::seconds(1));

    // Something changed since the last announcement.
    void Changed();
    // True once for a waiting change whose time has come; the announcement is then made.
    bool TakeDue();
    bool Waiting() const { return waiting_; }

  private:
    Clock clock_;
    std::chrono::milliseconds interval_;
    bool waiting_ = false;
    bool announced_ = false;
    std::chrono::steady_clock::time_point last_{};
};
