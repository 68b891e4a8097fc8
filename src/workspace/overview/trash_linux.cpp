/*
 * Moves a file or folder to a trash on its own file system with a rename, so its contents are not
 * copied. moveToTrash resolves the folder that holds the item, takes the home trash if that is on
 * the same device and otherwise one at the top of the item's file system. It then reserves a free
 * name by creating the info file, and only after that renames the item; a failed rename removes
 * the info file again. With a journal, both the info file and the move are recorded before they
 * are made.
 */
#include "workspace/overview/Trash.h"

#include "workspace/files/FaultInjection.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvelin {
namespace {

// "/a/b" gives "/a", while "/a" and a name without a slash give "/", so repeated calls always end
// at the root.
std::string parentOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    return slash == 0 || slash == std::string::npos ? std::string("/") : path.substr(0, slash);
}

// The device of path or, when it does not exist yet, of its nearest existing parent.
bool deviceOf(std::string path, dev_t& dev) {
    for (;;) {
        struct stat st;
        if (::stat(path.c_str(), &st) == 0) {
            dev = st.st_dev;
            return true;
        }
        if (path == "/" || path.empty())
            return false;
        path = parentOf(path);
    }
}

// The home trash: $XDG_DATA_HOME/Trash, or ~/.local/share/Trash.
std::string homeTrash() {
    const char* data = std::getenv("XDG_DATA_HOME");
    // A relative value is ignored. When neither variable holds an absolute path the result is
    // empty, and moveToTrash turns to the top of the file system.
    if (data && data[0] == '/')
        return std::string(data) + "/Trash";
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/')
        return std::string(home) + "/.local/share/Trash";
    return "";
}

// A folder of ours, made when missing (0700); a link or anything else is not used.
bool ownFolder(const std::string& path) {
    // EEXIST is no failure yet: the checks below judge what is there. Only one level is made, so
    // the parent must exist.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat st;
    // lstat reports a link as a link, so one pointing to a good folder still fails S_ISDIR.
    return ::lstat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && st.st_uid == ::geteuid() &&
           ::access(path.c_str(), W_OK | X_OK) == 0;
}

// The trash of the file system whose top folder is top: $top/.Trash/$uid when
// $top/.Trash is a folder (not a link) with the sticky bit, else $top/.Trash-$uid.
std::string topTrash(const std::string& top) {
    const std::string base = top == "/" ? "" : top;
    const std::string uid = std::to_string(::geteuid());
    struct stat st;
    const std::string shared = base + "/.Trash";
    // For user 1000 and top "/mnt/usb" this tries "/mnt/usb/.Trash/1000"; if that cannot be used,
    // the code goes on to "/mnt/usb/.Trash-1000".
    if (::lstat(shared.c_str(), &st) == 0 && S_ISDIR(st.st_mode) && (st.st_mode & S_ISVTX)) {
        const std::string mine = shared + "/" + uid;
        if (ownFolder(mine))
            return mine;
    }
    const std::string mine = base + "/.Trash-" + uid;
    return ownFolder(mine) ? mine : std::string();
}

// The top folder of the file system that holds folder (a real path).
std::string topOf(std::string folder, dev_t dev) {
    // Climbs while the parent is on the same device: from "/mnt/usb/a", with "/mnt" on another
    // device, it stops at "/mnt/usb".
    while (folder != "/") {
        const std::string up = parentOf(folder);
        struct stat st;
        if (::stat(up.c_str(), &st) != 0 || st.st_dev != dev)
            break;
        folder = up;
    }
    return folder;
}

} // namespace

bool trashIsJournaled() {
    return true;
}

TrashOutcome moveToTrash(std::string_view given, Journal* log) {
    TrashOutcome outcome;
    std::string path(given);
    // With a trailing slash the name after the last slash would be empty. A lone "/" is kept,
    // yields an empty name and is refused below.
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const auto slash = path.find_last_of('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    const std::string folder = slash == std::string::npos ? "." : parentOf(path);
    if (name.empty() || name == "." || name == "..") {
        outcome.message = messageText(Msg::TrashInvalidPath, quotedPath(path));
        return outcome;
    }
    // The entry itself is moved (a link stays a link); its folder is taken with links
    // resolved, so that the trash is chosen on the file system that really holds it.
    char resolved[PATH_MAX];
    if (!::realpath(folder.c_str(), resolved)) {
        outcome.message = messageText(Msg::PathAndReason, quotedPath(path), errnoReason(errno));
        return outcome;
    }
    const std::string realFolder = resolved;
    const std::string item = (realFolder == "/" ? "" : realFolder) + "/" + name;
    struct stat st;
    // lstat lets a dangling link be moved too, and gives the device that the choice of trash is
    // based on.
    if (::lstat(item.c_str(), &st) != 0) {
        outcome.message = messageText(Msg::PathAndReason, quotedPath(path), errnoReason(errno));
        return outcome;
    }

    std::string trash, infoPath;
    dev_t homeDev = 0;
    const std::string home = homeTrash();
    // rename cannot cross file systems, so the home trash serves only items on its own device. If
    // it matches but ownFolder refuses it, trash stays empty and the move is refused, with no
    // second choice.
    if (!home.empty() && deviceOf(home, homeDev) && homeDev == st.st_dev) {
        // Made when missing, with the folders above it.
        std::error_code ec;
        std::filesystem::create_directories(parentOf(home), ec);
        if (ownFolder(home)) {
            trash = home;
            infoPath = item;
        }
    } else {
        const std::string top = topOf(realFolder, st.st_dev);
        trash = topTrash(top);
        // Here the recorded path is relative to the top folder: for top "/mnt/usb",
        // "/mnt/usb/a/b.txt" becomes "a/b.txt". The root needs its own case, as its slash is
        // already the separator.
        infoPath = top == "/" ? item.substr(1) : item.substr(top.size() + 1);
    }
    // The test for an empty trash must come first, or the calls after it would make "/files" and
    // "/info" in the root.
    if (trash.empty() || !ownFolder(trash + "/files") || !ownFolder(trash + "/info")) {
        outcome.message = messageText(Msg::TrashNoneOnFileSystem, quotedPath(path));
        return outcome;
    }

    const std::time_t now = std::time(nullptr);
    std::tm local{};
    ::localtime_r(&now, &local);
    const std::string info = trashInfoText(infoPath, local);
    for (int attempt = 0; attempt < 10000; ++attempt) {
        const std::string entry = trashEntryName(name, attempt);
        const std::string infoFile = trash + "/info/" + entry + ".trashinfo";
        const std::string target = trash + "/files/" + entry;
        struct stat taken;
        // Both names must be free: rename would silently replace a file left in the trash without
        // its info file.
        if (::lstat(infoFile.c_str(), &taken) == 0 || ::lstat(target.c_str(), &taken) == 0)
            continue;
        if (log)
            log->makingFile(infoFile, info);
        faultinjection::beforeChange(Msg::FileCannotCreate, infoFile);
        // The info file, made exclusively, reserves the name.
        const int fd = ::open(infoFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (fd < 0) {
            // Another process took the name after the check above, so the next one is tried.
            if (errno == EEXIST)
                continue;
            outcome.message = messageText(Msg::TrashFailed, quotedPath(trash), errnoReason(errno));
            return outcome;
        }
        // A short write counts as a failure. fsync comes before the rename so that the original
        // path is on disk before the item leaves its place.
        const bool written =
            ::write(fd, info.data(), info.size()) == static_cast<ssize_t>(info.size()) &&
            ::fsync(fd) == 0;
        // Saved at once, because close and unlink can change errno.
        const int writeError = errno;
        ::close(fd);
        if (!written) {
            ::unlink(infoFile.c_str());
            outcome.message =
                messageText(Msg::TrashFailed, quotedPath(trash), errnoReason(writeError));
            return outcome;
        }
        syncFolder(trash + "/info");
        if (log)
            log->moving(item, target);
        faultinjection::beforeChange(Msg::FileCannotMove, item);
        if (::rename(item.c_str(), target.c_str()) != 0) {
            const int renameError = errno;
            ::unlink(infoFile.c_str());
            // EXDEV can occur even with equal device numbers, for instance between two mounts of
            // one file system.
            outcome.message =
                renameError == EXDEV
                    ? messageText(Msg::TrashOnOtherFileSystem, quotedPath(trash))
                    : messageText(Msg::TrashItemFailed, quotedPath(path), errnoReason(renameError));
            return outcome;
        }
        // The rename changed two folders, the one entered and the one left.
        syncFolder(trash + "/files");
        syncFolder(realFolder);
        outcome.done = true;
        outcome.where = target;
        return outcome;
    }
    outcome.message = messageText(Msg::TrashTooManyEntries, quotedPath(trash));
    return outcome;
}

} // namespace orvelin
