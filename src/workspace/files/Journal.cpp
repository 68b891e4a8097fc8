#include "workspace/files/Journal.h"

#include "workspace/files/FileOps.h"

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// A read-only entry refuses to go on Windows: give the owner write access everywhere
// below path before a second try.
void allowRemoval(const fs::path& path) {
    std::error_code ec;
    const auto status = fs::symlink_status(path, ec);
    if (ec || fs::is_symlink(status))
        return;
    try {
        setPermissions(path, fs::perms::owner_write, fs::perm_options::add);
    } catch (const FileError&) {
    }
    if (fs::is_directory(status))
        for (const auto& entry : fs::directory_iterator(path, ec))
            allowRemoval(entry.path());
}

bool tryRemove(const fs::path& path) {
    try {
        removeEntry(path);
    } catch (const FileError&) {
    }
    std::error_code ec;
    return !fs::exists(fs::symlink_status(path, ec));
}

bool removeMade(const fs::path& path) {
    if (tryRemove(path))
        return true;
    allowRemoval(path);
    return tryRemove(path);
}

// Puts the earlier bytes and bits of a replaced file back, unless it holds them already.
bool restoreEntry(const fs::path& path, const std::string& earlierBytes, fs::perms earlierPerms) {
    try {
        const fs::perms now = permissionsOf(path);
        if (readFileBytes(path) == earlierBytes) {
            if (now != earlierPerms)
                setPermissions(path, earlierPerms);
            return true;
        }
        // A file this run left read-only is made writable again to take it back; one
        // that was read-only before the run is never made writable.
        if ((now & fs::perms::owner_write) == fs::perms::none && now != earlierPerms)
            setPermissions(path, fs::perms::owner_write, fs::perm_options::add);
        writeFileAtomic(path, earlierBytes, earlierPerms);
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

} // namespace

void Journal::madeFolder(const fs::path& folder) {
    entries_.push_back({folder, true, std::nullopt});
}

void Journal::madeFile(const fs::path& file) {
    entries_.push_back({file, false, std::nullopt});
}

void Journal::replacedFile(const fs::path& file, std::string earlierBytes, fs::perms earlierPerms) {
    entries_.push_back({file, false, std::move(earlierBytes), earlierPerms});
}

std::vector<std::string> Journal::revert() noexcept {
    std::vector<std::string> left;
    try {
        for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
            if (it->earlierBytes ? !restoreEntry(it->path, *it->earlierBytes, it->earlierPerms)
                                 : !removeMade(it->path))
                left.push_back(fromFsPath(it->path));
    } catch (...) {
        // Only an allocation can throw here; what is not taken back stays, as on a failure.
    }
    entries_.clear();
    return left;
}

} // namespace orvelin
