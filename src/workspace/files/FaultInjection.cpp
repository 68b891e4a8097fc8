/*
 * Numbers the changes announced through beforeChange and, at a chosen number, throws a FileError
 * or kills the process; separately, counts whole-file reads by path. The change side is a few
 * atomics, with one counter serving both failing and killing, so arming either restarts the
 * numbering for both. The read side is a map behind a spin lock, filled by beforeRead only while
 * countReads has switched it on.
 */
#include "workspace/files/FaultInjection.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"

#include <atomic>
#include <cerrno>
#include <map>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace orvelin::faultinjection {
namespace {

std::atomic<int> failing{0};
std::atomic<int> counted{0};
std::atomic<int> killing{0};

// The reads counted per file, links followed; guarded by readLock (a spin lock: only
// tests take it, and only for a moment).
std::atomic<bool> countingReads{false};
std::atomic_flag readLock = ATOMIC_FLAG_INIT;
std::map<std::filesystem::path, int> reads;

struct ReadLock {
    ReadLock() {
        while (readLock.test_and_set(std::memory_order_acquire)) {
        }
    }
    ~ReadLock() { readLock.clear(std::memory_order_release); }
    ReadLock(const ReadLock&) = delete;
    ReadLock& operator=(const ReadLock&) = delete;
};

// Gives a link and the file it leads to the same key. Counting and asking both go through here, so
// either spelling finds the same entry; when the path cannot be resolved, its tidied text stands
// in.
std::filesystem::path followed(const std::filesystem::path& file) {
    std::error_code ec;
    const std::filesystem::path p = std::filesystem::weakly_canonical(file, ec);
    return ec ? file.lexically_normal() : p;
}

} // namespace

void countReads(bool on) {
    const ReadLock guard;
    reads.clear();
    countingReads = on;
}

int readsCounted(const std::filesystem::path& file) {
    // Resolving the path touches the disk, so it is done before the lock is taken: waiting threads
    // spin only for the map lookup.
    const std::filesystem::path p = followed(file);
    const ReadLock guard;
    const auto it = reads.find(p);
    return it == reads.end() ? 0 : it->second;
}

void beforeRead(const std::filesystem::path& file) {
    if (!countingReads.load(std::memory_order_relaxed))
        return;
    const std::filesystem::path p = followed(file);
    const ReadLock guard;
    // Asked again under the lock: countReads(false) may have cleared the map since the first test,
    // and a late read must not leave an entry in it.
    if (countingReads)
        ++reads[p];
}

void killAtChange(int n) {
    killing = n < 0 ? 0 : n;
    counted = 0;
}

void failChange(int n) {
    failing = n < 0 ? 0 : n;
    counted = 0;
}

int changesCounted() {
    return counted;
}

void beforeChange(Msg action, const std::filesystem::path& path) {
    // The number is taken from the increment itself, so two threads never get the same one and
    // only one change can match.
    const int n = ++counted;
    if (killing != 0 && n == killing) {
#ifdef _WIN32
        TerminateProcess(GetCurrentProcess(), 137);
#else
        ::kill(::getpid(), SIGKILL);
#endif
    }
    // Equality, not "at least": after failChange(2), change 1 passes, change 2 throws and change 3
    // passes, which lets a test watch the clean-up that follows a failure.
    if (failing == 0 || n != failing)
        return;
#ifdef _WIN32
    // The reason is worded by the same function as a real refusal, so callers see the text the
    // system's own error would give.
    const std::string why = windowsErrorReason(ERROR_ACCESS_DENIED);
#else
    const std::string why = errnoReason(EACCES);
#endif
    throw FileError(messageText(action, quotedPath(fromFsPath(path)), why), why);
}

} // namespace orvelin::faultinjection
