#pragma once
// One change at a time. Every operation that changes files (creating, "Oui", moving, the
// trash of a board version) holds the user's one change lock while it plans and applies:
// whatever another Orvelin window does waits for it, so a plan is always made from what
// is on disk when it is applied. The lock is a system lock on a file of the state folder
// (flock, LockFileEx): the system releases it when its process ends, however it ends,
// so a killed run never blocks the next one.
//
// Whoever takes the lock first takes back a change that a killed run left half-made
// (its journal, Journal.h), so every operation starts from a whole tree.

#include "workspace/files/Journal.h"

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace orvelin {

// How long an operation waits for another window's change before it gives up.
inline constexpr std::chrono::milliseconds kLockWait{3000};

class ChangeLock {
public:
    // Takes the lock, waiting up to `wait` while another process holds it; then takes
    // back what a killed run left. Taken again in a process that holds it already, it
    // is held once more (released with the last holder). Nothing when it could not be
    // taken; `refusal` then holds the message for the window.
    static std::unique_ptr<ChangeLock> take(std::string& refusal,
                                            std::chrono::milliseconds wait = kLockWait);
    ~ChangeLock();
    ChangeLock(const ChangeLock&) = delete;
    ChangeLock& operator=(const ChangeLock&) = delete;

    // The journal of the change about to be applied, written to the state folder as it
    // goes. `what` names it in the run's language (JournalCreation and the like). Throws
    // FileError.
    std::unique_ptr<Journal> journal(std::string_view what) const;

    // The line saying what was taken back when the lock was taken; "" when
    // nothing was left to take back.
    const std::string& recovered() const { return recovered_; }

private:
    ChangeLock() = default;
    std::string recovered_;
};

// At start-up: takes back what a killed run left, unless another window holds the lock
// (its change is under way; it is not taken back). The line saying what was
// taken back, or "".
std::string recoverInterruptedChange();

// The state folder's lock file and journal file.
std::filesystem::path changeLockFile();
std::filesystem::path changeJournalFile();

// The line for what a recovery took back ("" when nothing was found).
std::string recoveryLine(const JournalRecovery& recovery);

// The system lock on the lock file, held by this process or not. take() waits up to
// `wait`; false when another process still holds it (or the file cannot be opened:
// `why` then says why). One per system.
bool lockFileTake(const std::filesystem::path& file, std::chrono::milliseconds wait,
                  std::string& why);
void lockFileRelease();

} // namespace orvelin
