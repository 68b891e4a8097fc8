/*
 * Reads, writes, copies, moves and removes files, turning failures into FileError with a message
 * for the user. A replacing write resolves links, checks the target, fills and flushes a temporary
 * file beside it, renames that over the target and flushes the folder; writeFileNew ends with a
 * rename that refuses a taken name instead. Each step that changes the disk is announced to
 * faultinjection::beforeChange first, so a new operation here must do the same to be covered by
 * tests. Error codes are saved before any clean-up call that could overwrite them.
 */
#include "workspace/files/FileOps.h"

#include "workspace/files/FaultInjection.h"
#include "workspace/files/Links.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"
#include "workspace/messages/Message.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <optional>
#include <random>

#ifdef _WIN32
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// action: a message whose {1} is the path and {2} the reason.
[[noreturn]] void fail(Msg action, const fs::path& p, const std::string& why) {
    // The reason is given twice: worked into the message, and alone for FileError::reason().
    throw FileError(messageText(action, quotedPath(fromFsPath(p)), why), why);
}

// The file a write to `target` really lands on: the end of a chain of links, followed
// as the system follows them.
fs::path resolveTarget(const fs::path& target) {
    return writeTarget(target);
}

// A hidden name of its own, short whatever the target's name: a target whose name is
// as long as the file system allows still gets its temporary file.
fs::path temporaryBeside(const fs::path& target) {
    // The mask keeps 48 bits, which is exactly 12 hexadecimal digits; with ".orv-" that makes 17
    // characters and a terminator, within the 24 of name. isTemporaryName recognises this form, so
    // the two must change together.
    static std::mt19937_64 rng{std::random_device{}()};
    char name[24];
    std::snprintf(name, sizeof name, ".orv-%012llx",
                  static_cast<unsigned long long>(rng() & 0xFFFFFFFFFFFFull));
    // The same folder means the same file system, which the final rename needs to be a single
    // step.
    return target.parent_path() / name;
}

// Asked explicitly because a rename over a file depends on the folder's rights, not the file's:
// without this a read-only file would be replaced.
bool writable(const fs::path& p) {
#ifdef _WIN32
    DWORD attrs = GetFileAttributesW(p.c_str());
    return attrs == INVALID_FILE_ATTRIBUTES || !(attrs & FILE_ATTRIBUTE_READONLY);
#else
    return ::access(p.c_str(), W_OK) == 0;
#endif
}

// Writes bytes into a new temporary file beside target, flushed to the disk, with the
// permission bits perms when given. Returns its path; on failure nothing is left.
fs::path writeTemporary(const fs::path& target, std::string_view bytes,
                        std::optional<fs::perms> perms) {
    const fs::path tmp = temporaryBeside(target);
    // Announced before the file is created, so a failure injected here leaves nothing to clean up.
    faultinjection::beforeChange(Msg::FileCannotWrite, target);
#ifdef _WIN32
    // A new file only, and its bytes on the disk before it is renamed over the target.
    // Failures name the target: the temporary file is hidden from the user.
    HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        fail(Msg::FileCannotWrite, target, windowsErrorReason(GetLastError()));
    // Ends in fail, which throws, so the calls below need no return after them. The handle is
    // closed first because it was opened without sharing, and the file could not be deleted while
    // it is open.
    auto abandon = [&](DWORD err) {
        CloseHandle(h);
        DeleteFileW(tmp.c_str());
        fail(Msg::FileCannotWrite, target, windowsErrorReason(err));
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        // WriteFile takes a 32-bit count, so large content goes in pieces of at most 1 GiB: 2.5
        // GiB is written as 1, 1 and 0.5.
        const DWORD chunk =
            static_cast<DWORD>(std::min<std::size_t>(bytes.size() - done, 1u << 30));
        DWORD written = 0;
        if (!WriteFile(h, bytes.data() + done, chunk, &written, nullptr))
            abandon(GetLastError());
        // A success that wrote nothing would make this loop run for ever.
        if (written == 0)
            abandon(ERROR_WRITE_FAULT);
        done += written;
    }
    if (!FlushFileBuffers(h))
        abandon(GetLastError());
    CloseHandle(h);
    if (perms) {
        std::error_code ec;
        fs::permissions(tmp, *perms, ec);
    }
#else
    // Never wider than the bits the file ends with, so that a private file is not
    // readable by others while it is being written.
    const mode_t createMode = perms ? (static_cast<mode_t>(*perms) & 0666) : 0666;
    // O_EXCL refuses a name already in use, even by a link, so a clash of random names is a
    // failure and never an overwrite.
    int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, createMode);
    if (fd < 0)
        fail(Msg::FileCannotWrite, target, errnoReason(errno));
    // The reason arrives as text built from errno before close and unlink run, since either could
    // change errno.
    auto abandon = [&](const std::string& why) {
        ::close(fd);
        ::unlink(tmp.c_str());
        fail(Msg::FileCannotWrite, target, why);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        // A signal that interrupts the write is no failure: the same bytes are tried again. A
        // short write simply advances done, and the loop sends the rest.
        if (n < 0) {
            if (errno == EINTR)
                continue;
            abandon(errnoReason(errno));
        }
        done += static_cast<std::size_t>(n);
    }
    // The mode given to open is narrowed by the umask and has no execute bits, so the exact bits
    // are set here: a 0755 file is created with at most 0644 and widened now. This comes before
    // fsync so that the bits are flushed with the content.
    if (perms && ::fchmod(fd, static_cast<mode_t>(*perms) & 07777) != 0)
        abandon(errnoReason(errno));
    if (::fsync(fd) != 0)
        abandon(errnoReason(errno));
    // Some file systems report a write error only at close. abandon is not used here because it
    // would close the descriptor a second time.
    if (::close(fd) != 0) {
        ::unlink(tmp.c_str());
        fail(Msg::FileCannotWrite, target, errnoReason(errno));
    }
#endif
    return tmp;
}

// A bare name such as "a.txt" has an empty parent, which cannot be opened as a folder; "." stands
// for it.
fs::path folderOf(const fs::path& target) {
    return target.parent_path().empty() ? fs::path(".") : target.parent_path();
}

void requireFolderOf(const fs::path& target) {
    std::error_code ec;
    const fs::path dir = target.parent_path().empty() ? fs::path(".") : target.parent_path();
    if (!fs::is_directory(dir, ec))
        fail(Msg::FileCannotWrite, target, messageText(Msg::ReasonFolderNotFound));
}

void writeAndReplace(const fs::path& requested, std::string_view bytes,
                     std::optional<fs::perms> perms) {
    // Resolved before anything else, so that the checks, the temporary file and the rename all
    // concern the real file; renaming over the link itself would replace the link.
    const fs::path target = resolveTarget(requested);
    std::error_code ec;
    const auto status = fs::status(target, ec);
    if (fs::exists(status)) {
        if (fs::is_directory(status))
            fail(Msg::FileCannotWrite, target, messageText(Msg::ReasonIsAFolder));
        if (!writable(target))
            fail(Msg::FileCannotWrite, target, messageText(Msg::ReasonReadOnlyFile));
        // Bits asked for by the caller win; otherwise the new file takes those of the file it
        // replaces. With neither, perms stays empty and the system's defaults for a new file
        // apply.
        if (!perms)
            perms = status.permissions();
    }
    requireFolderOf(target);

    const fs::path tmp = writeTemporary(target, bytes, perms);
    try {
        // The replacement counts as a second change, apart from writing the temporary file, so a
        // test can stop between the two. The temporary file is then removed as after a real
        // refusal.
        faultinjection::beforeChange(Msg::FileCannotReplace, target);
    } catch (const FileError&) {
        fs::remove(tmp, ec);
        throw;
    }
#ifdef _WIN32
    if (!MoveFileExW(tmp.c_str(), target.c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = GetLastError();
        fs::remove(tmp, ec);
        fail(Msg::FileCannotReplace, target, windowsErrorReason(err));
    }
#else
    if (::rename(tmp.c_str(), target.c_str()) != 0) {
        int err = errno;
        ::unlink(tmp.c_str());
        fail(Msg::FileCannotReplace, target, errnoReason(err));
    }
#endif
    // The file's own flush does not cover its new name, which is an entry of the folder.
    syncFolder(folderOf(target));
}

} // namespace

// Going through u8string makes the path read the bytes as UTF-8; a plain string would be read in
// the system's code page on Windows.
fs::path toFsPath(std::string_view utf8) {
    return fs::path(std::u8string(utf8.begin(), utf8.end()));
}

std::string fromFsPath(const fs::path& path) {
    std::u8string s = path.u8string();
    return std::string(s.begin(), s.end());
}

std::string currentFolder() {
    std::error_code ec;
    const fs::path cwd = fs::current_path(ec);
    return ec ? std::string() : fromFsPath(cwd);
}

std::string_view nativeLineEnd() {
#ifdef _WIN32
    return "\r\n";
#else
    return "\n";
#endif
}

std::string readFileBytes(const fs::path& file) {
    // Tested first because on Linux opening a folder for reading can succeed and only the read
    // fails, which would give a vaguer reason. A refused folder is not counted as a read.
    std::error_code ec;
    if (fs::is_directory(file, ec))
        fail(Msg::FileCannotRead, file, messageText(Msg::ReasonIsAFolder));
    faultinjection::beforeRead(file);
    std::ifstream in(file, std::ios::binary);
    if (!in)
        fail(Msg::FileCannotRead, file, errnoReason(errno));
    // Read in large blocks, not a character at a time, into room made for the size the
    // file has now: the IDE's file can be a megabyte.
    std::string bytes;
    std::size_t size = 0;
    if (const auto n = fs::file_size(file, ec); !ec)
        size = static_cast<std::size_t>(n);
    // The spare byte lets the first read meet the end of the file: for 10 bytes the buffer is 11,
    // read gets 10 and the loop ends without growing it. If the size is unknown the buffer starts
    // at 1 byte and doubles.
    bytes.resize(size + 1);
    std::size_t got = 0;
    while (in) {
        // Reached when the file holds more than its size said, for instance because it grew
        // meanwhile.
        if (got == bytes.size())
            bytes.resize(bytes.size() * 2);
        in.read(bytes.data() + got, static_cast<std::streamsize>(bytes.size() - got));
        got += static_cast<std::size_t>(in.gcount());
    }
    bytes.resize(got);
    // Only bad() means a read error: meeting the end also sets the fail bit, and that is how each
    // complete read finishes.
    if (in.bad())
        fail(Msg::FileCannotRead, file, messageText(Msg::ReasonReadError));
    return bytes;
}

void writeFileAtomic(const fs::path& target, std::string_view bytes) {
    writeAndReplace(target, bytes, std::nullopt);
}

void writeFileAtomic(const fs::path& target, std::string_view bytes, fs::perms perms) {
    writeAndReplace(target, bytes, perms);
}

void writeFileNew(const fs::path& target, std::string_view bytes, std::optional<fs::perms> perms) {
    std::error_code ec;
    // Asked without following links, so a link that leads nowhere also counts as taken. This early
    // test gives a clear reason; the move below is what guarantees that nothing is replaced.
    if (fs::exists(fs::symlink_status(target, ec)))
        fail(Msg::FileCannotCreate, target, messageText(Msg::ReasonNameTaken));
    requireFolderOf(target);
    const fs::path tmp = writeTemporary(target, bytes, perms);
    try {
        faultinjection::beforeChange(Msg::FileCannotCreate, target);
    } catch (const FileError&) {
        fs::remove(tmp, ec);
        throw;
    }
#ifdef _WIN32
    // Without MOVEFILE_REPLACE_EXISTING the move fails when anything is at target.
    if (!MoveFileExW(tmp.c_str(), target.c_str(), MOVEFILE_WRITE_THROUGH)) {
        const DWORD err = GetLastError();
        fs::remove(tmp, ec);
        fail(Msg::FileCannotCreate, target, windowsErrorReason(err));
    }
#else
    // The temporary file takes the target's name only if that name is still free:
    // renameat2 with RENAME_NOREPLACE, or a hard link where the file system lacks it.
    int err = 0;
    if (::renameat2(AT_FDCWD, tmp.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) != 0) {
        err = errno;
        // These codes say the flag or the call is not supported, so a hard link is tried: link
        // also fails when the name exists. On success the file briefly has two names, and unlink
        // drops the temporary one.
        if (err == EINVAL || err == ENOSYS || err == ENOTSUP) {
            err = ::link(tmp.c_str(), target.c_str()) == 0 ? 0 : errno;
            ::unlink(tmp.c_str());
        }
    }
    if (err != 0) {
        ::unlink(tmp.c_str());
        fail(Msg::FileCannotCreate, target, errnoReason(err));
    }
#endif
    syncFolder(folderOf(target));
}

std::optional<WriteRefusal> writeRefusalOf(const fs::path& path) {
#ifdef _WIN32
    const DWORD attrs = GetFileAttributesW(path.c_str());
    // Folders are left out because Windows does not use their read-only attribute to stop entries
    // being made in them. A path whose attributes cannot be read gives no refusal either.
    if (attrs != INVALID_FILE_ATTRIBUTES && !(attrs & FILE_ATTRIBUTE_DIRECTORY) &&
        (attrs & FILE_ATTRIBUTE_READONLY))
        return WriteRefusal{true, messageText(Msg::ReasonReadOnlyFile)};
    return std::nullopt;
#else
    std::error_code ec;
    // Making or replacing an entry in a folder takes the right to search it as well as to write to
    // it.
    const int mode = fs::is_directory(path, ec) ? (W_OK | X_OK) : W_OK;
    if (::access(path.c_str(), mode) == 0)
        return std::nullopt;
    return WriteRefusal{false, errnoReason(errno)};
#endif
}

std::optional<std::string> writeRefusal(const fs::path& path) {
    if (auto refusal = writeRefusalOf(path))
        return std::move(refusal->reason);
    return std::nullopt;
}

fs::path writeDestination(const fs::path& target) {
    return resolveTarget(target);
}

fs::perms permissionsOf(const fs::path& file) {
    std::error_code ec;
    const auto status = fs::status(file, ec);
    if (ec || !fs::exists(status))
        fail(Msg::FileCannotRead, file, messageText(Msg::ReasonFileNotFound));
    return status.permissions();
}

void copyFileAtomic(const fs::path& source, const fs::path& target) {
    std::error_code ec;
    const auto status = fs::status(source, ec);
    // Links are followed, so a link to an ordinary file is copied as that file's content; a
    // folder, a device or a missing source is refused.
    if (!fs::is_regular_file(status))
        fail(Msg::FileCannotCopy, source, messageText(Msg::ReasonFileNotFound));
    // The source is read whole into memory before the target is touched, so a read failure leaves
    // the target as it was. Passing the bits explicitly overrides those of an existing target.
    writeAndReplace(target, readFileBytes(source), status.permissions());
}

bool makeFolder(const fs::path& folder) {
    std::error_code ec;
    // Leaves before beforeChange, so a folder that already exists does not shift the numbering of
    // changes.
    if (fs::is_directory(folder, ec))
        return false;
    faultinjection::beforeChange(Msg::FolderCannotMake, folder);
    // made is false without an error when someone else creates the folder after the test above;
    // that counts as already there.
    const bool made = fs::create_directory(folder, ec);
    if (ec)
        fail(Msg::FolderCannotMake, folder, systemReason(ec));
    if (!fs::is_directory(folder, ec))
        fail(Msg::FolderCannotMake, folder, messageText(Msg::ReasonFileNameTaken));
    if (made)
        syncFolder(folderOf(folder));
    return made;
}

void removeEntry(const fs::path& path) {
    std::error_code ec;
    // Looks at the entry itself, so a link is removed and what it leads to stays, and a link that
    // leads nowhere is still found.
    const auto status = fs::symlink_status(path, ec);
    if (!fs::exists(status))
        return;
    faultinjection::beforeChange(Msg::FileCannotRemove, path);
    // However much the folder holds, its removal is announced as one change.
    if (fs::is_directory(status))
        fs::remove_all(path, ec);
    else
        fs::remove(path, ec);
    if (ec)
        fail(Msg::FileCannotRemove, path, systemReason(ec));
    syncFolder(folderOf(path));
}

void renameEntry(const fs::path& from, const fs::path& to) {
    faultinjection::beforeChange(Msg::FileCannotMove, from);
    std::error_code ec;
    // fs::rename would replace an existing file without complaint, so an occupied name is refused
    // first, even when only a broken link holds it.
    if (fs::exists(fs::symlink_status(to, ec)))
        fail(Msg::FileCannotMove, from, messageText(Msg::ReasonNameTaken));
    fs::rename(from, to, ec);
    if (ec)
        fail(Msg::FileCannotMove, from, systemReason(ec));
    syncFolder(folderOf(to));
    // A move between folders alters the entries of both, so both are flushed; within one folder a
    // single flush is enough.
    if (folderOf(to) != folderOf(from))
        syncFolder(folderOf(from));
}

void syncFolder([[maybe_unused]] const fs::path& folder) {
#ifndef _WIN32
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return; // gone or unreadable: nothing of ours to flush there
    const bool flushed = ::fsync(fd) == 0;
    // Saved before close, which could overwrite the reason the flush failed.
    const int err = errno;
    ::close(fd);
    // Some file systems cannot flush a folder (they say so with EINVAL): their entries
    // are as durable as they make them.
    if (!flushed && err != EINVAL && err != ENOTSUP && err != EROFS)
        fail(Msg::FolderCannotSync, folder, errnoReason(err));
#endif
}

bool isTemporaryName(std::string_view name) {
    constexpr std::string_view prefix = ".orv-";
    if (name.size() != prefix.size() + 12 || name.substr(0, prefix.size()) != prefix)
        return false;
    // The length test above makes the offset valid. Only lower-case digits pass, as
    // temporaryBeside writes them: ".orv-00000000002a" matches, ".orv-00000000002A" does not.
    return std::all_of(name.begin() + prefix.size(), name.end(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

void setPermissions(const fs::path& path, fs::perms perms, fs::perm_options how) {
    faultinjection::beforeChange(Msg::FileCannotChangeRights, path);
    std::error_code ec;
    fs::permissions(path, perms, how, ec);
    if (ec)
        fail(Msg::FileCannotChangeRights, path, systemReason(ec));
}

#ifdef _WIN32
void setFileAttributesTo(const fs::path& path, unsigned long attributes) {
    faultinjection::beforeChange(Msg::FileCannotChangeAttributes, path);
    if (!SetFileAttributesW(path.c_str(), attributes))
        fail(Msg::FileCannotChangeAttributes, path, windowsErrorReason(GetLastError()));
}
#endif

} // namespace orvelin
