/*
 * Implements the one system lock with LockFileEx on Windows, keeping the handle in g_handle from a
 * successful take until the release. Attempts fail at once and are repeated every 20 ms until the
 * deadline, which bounds the wait. The caller must not take it again while it is held, since a
 * second handle would conflict with the first even in one process.
 */
#include "workspace/change/ChangeLock.h"

#include "workspace/files/SystemReason.h"

#include <thread>

#include <windows.h>

namespace orvelin {
namespace {

HANDLE g_handle = INVALID_HANDLE_VALUE;

} // namespace

bool lockFileTake(const std::filesystem::path& file, std::chrono::milliseconds wait,
                  std::string& why) {
    std::error_code ec;
    std::filesystem::create_directories(file.parent_path(), ec);
    // Not inherited by the programs the run starts (no inheritable security attributes).
    const HANDLE h = CreateFileW(file.c_str(), GENERIC_READ | GENERIC_WRITE,
                                 FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) {
        why = windowsErrorReason(GetLastError());
        return false;
    }
    const auto deadline = std::chrono::steady_clock::now() + wait;
    for (;;) {
        OVERLAPPED where{};
        // Locks one byte at offset 0, given by the zeroed OVERLAPPED. Windows allows locking past
        // the end of a file, so an empty file works.
        if (LockFileEx(h, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &where)) {
            g_handle = h;
            return true;
        }
        // Read before CloseHandle, which may replace the last error.
        const DWORD err = GetLastError();
        if (err != ERROR_LOCK_VIOLATION && err != ERROR_IO_PENDING) {
            why = windowsErrorReason(err);
            CloseHandle(h);
            return false;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            CloseHandle(h);
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

void lockFileRelease() {
    if (g_handle != INVALID_HANDLE_VALUE) {
        OVERLAPPED where{};
        // The range must be the one that was locked: one byte at offset 0.
        UnlockFileEx(g_handle, 0, 1, 0, &where);
        CloseHandle(g_handle);
    }
    g_handle = INVALID_HANDLE_VALUE;
}

} // namespace orvelin
