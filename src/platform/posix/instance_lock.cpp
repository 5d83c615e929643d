#include "platform/instance_lock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "platform/text_codec.h"

namespace platform {

InstanceLock::~InstanceLock() {
    if (fd_ >= 0)
        close(fd_);
}

bool InstanceLock::Acquire(const std::wstring& directory) {
    // The user's id in the name: a shared /tmp holds the files of several users.
    std::string path = text::WideToSystem(directory);
    if (!path.empty() && path.back() != '/')
        path += '/';
    path += "installer-" + std::to_string(getuid()) + ".lock";
    const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
        return true;
    // The lock goes with the process: a crashed installer leaves none behind.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        close(fd);
        return false;
    }
    fd_ = fd;
    return true;
}

}  // namespace platform
