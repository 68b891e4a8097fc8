#pragma once
// File operations that never leave a half-written file: new content is written to a
// temporary file beside the target, flushed, then renamed over it in one step, and the
// folder flushed after it, so that what is reported done is on the disk.

#include <filesystem>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>

namespace orvelin {

// A failure of a file-system operation; what() is a short description, from the
// catalogue of messages, that can be shown to the user.
class FileError : public std::runtime_error {
public:
    explicit FileError(const std::string& message, std::string reason = {})
        : std::runtime_error(message), reason_(std::move(reason)) {}
    // Why the system refused, on its own ("accès refusé"), for a caller that words the
    // failure its own way; "" when the message names no such reason apart.
    const std::string& reason() const { return reason_; }

private:
    std::string reason_;
};

// UTF-8 text <-> file-system path, the same on every system.
std::filesystem::path toFsPath(std::string_view utf8);
std::string fromFsPath(const std::filesystem::path& path);

// The process's working folder, "" when it cannot be read.
std::string currentFolder();

// The platform's text line end: "\r\n" on Windows, "\n" elsewhere.
std::string_view nativeLineEnd();

// Whole file as bytes. Throws FileError.
std::string readFileBytes(const std::filesystem::path& file);

// Replaces (or creates) target with bytes in one step. An existing target that is not
// writable is refused; a target that is a link stays a link and the file it leads to
// is replaced; the permission bits of an existing target are kept. Throws FileError,
// and then the earlier file is whole.
void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes);

// The same, and the file ends with the permission bits perms.
void writeFileAtomic(const std::filesystem::path& target, std::string_view bytes,
                     std::filesystem::perms perms);

// Copies source over target, contents and permission bits, in one step as above.
void copyFileAtomic(const std::filesystem::path& source, const std::filesystem::path& target);

// Creates target with bytes (and the permission bits perms when given), in one step,
// and only if nothing is there yet: an existing file, folder or link at target is
// never replaced (FileError). Either the whole file appears or nothing does.
void writeFileNew(const std::filesystem::path& target, std::string_view bytes,
                  std::optional<std::filesystem::perms> perms = std::nullopt);

// Why this process could not write where path is, asked as a write will ask it: for a
// file, replacing its content; for a folder, making or replacing entries in it (which
// a replace by renaming needs too). Permission bits, owner, access lists and a
// read-only file system all count. Nothing when it could; else the reason as shown. On
// Windows only a file's read-only attribute is known beforehand.
std::optional<std::string> writeRefusal(const std::filesystem::path& path);

// writeRefusal, telling a file refused for its read-only mark (Windows) apart from the
// other reasons, so that a caller may word that case its own way.
struct WriteRefusal {
    bool readOnlyFile = false;
    std::string reason;
};
std::optional<WriteRefusal> writeRefusalOf(const std::filesystem::path& path);

// The path a write to target lands on: the end of its chain of links, target itself
// when it is not a link. Throws FileError for a loop or an unreadable link.
std::filesystem::path writeDestination(const std::filesystem::path& target);

// The permission bits of an existing file (links followed). Throws FileError.
std::filesystem::perms permissionsOf(const std::filesystem::path& file);

// Makes one folder whose parent exists. Returns false when a folder is already there.
// Throws FileError when it cannot be made or something else has that name.
bool makeFolder(const std::filesystem::path& folder);

// Removes the file, link or folder (with all it holds) at path; nothing there is no
// failure. Throws FileError when it stays.
void removeEntry(const std::filesystem::path& path);

// Renames the entry at from to the free name to, in the same file system. Throws FileError.
void renameEntry(const std::filesystem::path& from, const std::filesystem::path& to);

// Flushes a folder's entries to the disk, so that a rename, a new entry or a removal in
// it survives a power cut. On Windows the renames are written through already
// (MOVEFILE_WRITE_THROUGH) and a folder cannot be flushed: nothing is done. Throws
// FileError when the disk reports a failure.
void syncFolder(const std::filesystem::path& folder);

// Whether name is one the file layer gives its temporary files (".orv-" and 12
// hexadecimal digits).
bool isTemporaryName(std::string_view name);

// Sets the permission bits of path as std::filesystem::permissions does. Throws FileError.
void setPermissions(const std::filesystem::path& path, std::filesystem::perms perms,
                    std::filesystem::perm_options how = std::filesystem::perm_options::replace);

#ifdef _WIN32
// Sets the attributes of path (FILE_ATTRIBUTE_*). Throws FileError.
void setFileAttributesTo(const std::filesystem::path& path, unsigned long attributes);
#endif

// Every change above is counted by the file layer, and one of them can be made to fail
// in tests (FaultInjection.h).

} // namespace orvelin
