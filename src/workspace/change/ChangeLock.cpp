/*
 * Serialises file changes across processes by combining an in-process holder count with one system
 * lock on a file of the state folder. The first holder takes the system lock and then has the
 * journal recovered, in that order, so no other process can be changing the tree meanwhile. Later
 * holders only raise the count, and the last destructor releases the system lock. A journal comes
 * from a ChangeLock object, so a caller needs to hold the lock before it can write one.
 */
#include "workspace/change/ChangeLock.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/Trace.h"
#include "workspace/messages/Message.h"
#include "workspace/platform/UserFolders.h"

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// How many holders the lock has in this process: it is the system's lock while > 0.
int g_holders = 0;

} // namespace

fs::path changeLockFile() {
    return toFsPath(orvelinStateFolder()) / "verrou";
}

fs::path changeJournalFile() {
    return toFsPath(orvelinStateFolder()) / "journal";
}

std::string recoveryLine(const JournalRecovery& recovery) {
    if (!recovery.found)
        return {};
    const std::string line = recovery.what.empty()
                                 ? messageText(Msg::RecoveryUndone)
                                 : messageText(Msg::RecoveryUndoneWhat, recovery.what);
    if (recovery.left.empty())
        return line;
    return messageText(Msg::RecoveryLeft, line, quotedPaths(recovery.left));
}

std::unique_ptr<ChangeLock> ChangeLock::take(std::string& refusal,
                                             std::chrono::milliseconds wait) {
    refusal.clear();
    if (orvelinStateFolder().empty()) {
        refusal = messageText(Msg::LockNoHome);
        return nullptr;
    }
    if (g_holders == 0) {
        std::string why;
        if (!lockFileTake(changeLockFile(), wait, why)) {
            // An empty reason means the wait ran out while another process held the lock. A filled
            // one means that the system refused the file.
            refusal = why.empty() ? messageText(Msg::LockBusy)
                                  : messageText(Msg::LockCannotTake,
                                                quotedPath(fromFsPath(changeLockFile())), why);
            return nullptr;
        }
    }
    ++g_holders;
    // Made before the recovery runs: if recoverJournal throws, the destructor lowers the count
    // again and releases the system lock.
    std::unique_ptr<ChangeLock> lock(new ChangeLock());
    // A change of this process in progress is its own to finish or take back.
    if (g_holders == 1) {
        lock->recovered_ = recoveryLine(recoverJournal(changeJournalFile()));
        if (!lock->recovered_.empty())
            trace(lock->recovered_);
    }
    return lock;
}

ChangeLock::~ChangeLock() {
    if (--g_holders == 0)
        lockFileRelease();
}

std::string recoverInterruptedChange() {
    std::string busy;
    // With a wait of 0 the lock is tried once, so start-up is not delayed. It is released on
    // return, after the recovered line has been copied out.
    const auto lock = ChangeLock::take(busy, std::chrono::milliseconds(0));
    return lock ? lock->recovered() : std::string();
}

std::unique_ptr<Journal> ChangeLock::journal(std::string_view what) const {
    return Journal::onDisk(changeJournalFile(), what);
}

} // namespace orvelin
