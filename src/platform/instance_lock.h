#pragma once
// One installation at a time per user: the log and the download directory are the
// user's, so a second installer of the same user must not start while one runs.
#include <string>

namespace platform {

class InstanceLock {
  public:
    InstanceLock() = default;
    ~InstanceLock();
    InstanceLock(const InstanceLock&) = delete;
    InstanceLock& operator=(const InstanceLock&) = delete;

    // Takes the user's lock for as long as this object lives; false only when another
    // process holds it (a lock that cannot be made at all stops no installation). Windows: a named
    // mutex of the user's session; elsewhere a lock on a file of the user's in `directory` (the
    // log's).
    bool Acquire(const std::wstring& directory);

  private:
#ifdef _WIN32
    void* handle_ = nullptr;
#else
    int fd_ = -1;
#endif
};

}  // namespace platform
