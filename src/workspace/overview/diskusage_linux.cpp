/*
 * Measures the disk room under a path by walking its folders through descriptors. One Counter
 * serves one count: count() handles the top entry, and walk() lists a folder, passes its entries
 * to add(), then descends into the subfolders. The totals in m_usage and the identities in m_seen
 * are shared across all levels. A stop request is polled along the way and leaves partial totals.
 */
#include "workspace/overview/DiskUsage.h"
#include "workspace/overview/ProgressThrottle.h"

#include <string>
#include <unordered_set>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvelin {
namespace {

struct FileId {
    dev_t dev;
    ino_t ino;
    bool operator==(const FileId&) const = default;
};

struct FileIdHash {
    std::size_t operator()(const FileId& id) const noexcept {
        return std::hash<unsigned long long>()(static_cast<unsigned long long>(id.ino) * 31u +
                                               static_cast<unsigned long long>(id.dev));
    }
};

class Counter {
public:
    Counter(std::stop_token stop, const DiskUsageProgress& progress)
        : m_stop(std::move(stop)), m_throttle(progress) {}

    DiskUsage count(const std::string& path) {
        struct stat st;
        if (::lstat(path.c_str(), &st) != 0) {
            ++m_usage.unreadable;
            return m_usage;
        }
        add(st);
        if (S_ISDIR(st.st_mode)) {
            // With O_NOFOLLOW the open fails if a link has replaced the folder since lstat, so the
            // link's target is not walked.
            const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (fd < 0)
                ++m_usage.unreadable;
            else
                walk(fd);
        }
        m_usage.stopped = m_stop.stop_requested();
        return m_usage;
    }

private:
    // Counts an entry's blocks, a file with several hard links (or a folder met twice)
    // only the first time.
    bool add(const struct stat& st) {
        ++m_usage.entries;
        if (st.st_nlink > 1 || S_ISDIR(st.st_mode))
            if (!m_seen.insert({st.st_dev, st.st_ino}).second)
                return false;
        // st_blocks counts units of 512 bytes whatever the file system's block size: 8 blocks add
        // 4096 bytes.
        m_usage.bytes += static_cast<std::uint64_t>(st.st_blocks) * 512u;
        return true;
    }

    // Reads the folder open at fd (and closes it): every entry counted, the folders
    // entered once the listing is closed, so that one descriptor per level stays open.
    void walk(int fd) {
        // closedir also closes fd, so this duplicate is what openat uses to reach the subfolders
        // afterwards.
        const int keep = ::dup(fd);
        DIR* dir = ::fdopendir(fd);
        if (!dir) {
            ::close(fd);
            if (keep >= 0)
                ::close(keep);
            ++m_usage.unreadable;
            return;
        }
        std::vector<std::string> folders;
        while (const dirent* entry = ::readdir(dir)) {
            const char* name = entry->d_name;
            if (name[0] == '.' && (name[1] == 0 || (name[1] == '.' && name[2] == 0)))
                continue;
            if (m_stop.stop_requested())
                break;
            struct stat st;
            if (::fstatat(::dirfd(dir), name, &st, AT_SYMLINK_NOFOLLOW) != 0) {
                ++m_usage.unreadable;
                continue;
            }
            // add() returns false for a folder already seen, which is then not entered a second
            // time.
            if (add(st) && S_ISDIR(st.st_mode))
                folders.emplace_back(name);
            m_throttle.tick(m_usage);
        }
        ::closedir(dir);
        if (keep < 0) {
            // Without the duplicate no subfolder can be opened, so each one is reported as
            // unreadable.
            m_usage.unreadable += folders.size();
            return;
        }
        for (const auto& name : folders) {
            if (m_stop.stop_requested())
                break;
            const int sub =
                ::openat(keep, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (sub < 0)
                ++m_usage.unreadable;
            else
                walk(sub);
        }
        ::close(keep);
    }

    std::stop_token m_stop;
    ProgressThrottle m_throttle;
    DiskUsage m_usage;
    std::unordered_set<FileId, FileIdHash> m_seen;
};

} // namespace

DiskUsage diskUsage(std::string_view path, std::stop_token stop,
                    const DiskUsageProgress& progress) {
    // The Counter ends with this statement, so the reference to progress kept by its throttle
    // stays valid throughout.
    return Counter(std::move(stop), progress).count(std::string(path));
}

} // namespace orvelin
