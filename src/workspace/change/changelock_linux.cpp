/*
 * Implements the one system lock with flock on Linux, keeping the descriptor in g_fd from a
 * successful take until the release. The lock is polled without blocking so that the wait can be
 * bounded. flock belongs to the open file, so a second take in the same process would compete with
 * the first; ChangeLock's count prevents that.
 */
#include "workspace/change/ChangeLock.h"

#include "workspace/files/SystemReason.h"

#include <cerrno>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace orvelin {
namespace {

int g_fd = -1;

} // namespace

bool lockFileTake(const std::filesystem::path& file, std::chrono::milliseconds wait,
                  std::string& why) {
    std::error_code ec;
    // A failure here is not reported by itself: the open below then fails and gives the reason.
    std::filesystem::create_directories(file.parent_path(), ec);
    // Close-on-exec: the IDE and the file manager that the run starts must not hold it.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        why = errnoReason(errno);
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            g_fd = fd;
            return true;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            // Read before close, which may change errno.
            why = errnoReason(errno);
            ::close(fd);
            return false;
        }
        // Checked after an attempt, so a wait of 0 still tries once. `why` is left untouched,
        // which the caller reads as busy.
        if (std::chrono::steady_clock::now() >= deadline) {
            ::close(fd);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void lockFileRelease() {
    if (g_fd >= 0) {
        ::flock(g_fd, LOCK_UN);
        ::close(g_fd);
    }
    g_fd = -1;
}

} // namespace orvelin
