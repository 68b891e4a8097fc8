#include "workspace/platform/RunningIde.h"

#include "workspace/files/FileOps.h"
#include "workspace/platform/Launch.h"

#include <cctype>
#include <cerrno>
#include <filesystem>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace orvelin {
namespace {

// The file a path leads to, links resolved; empty when it does not exist.
fs::path resolved(const fs::path& p) {
    std::error_code ec;
    fs::path r = fs::canonical(p, ec);
    return ec ? fs::path() : r;
}

bool allDigits(const std::string& s) {
    if (s.empty())
        return false;
    for (char c : s)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// The whole of a file under /proc/<pid>, or nothing when it cannot be read. A process
// that ends between the listing and the read makes read() fail with ESRCH; an ifstream
// would throw that from inside its buffer, and a process that happens to end while the
// IDE is looked for must not stop the operation.
std::optional<std::string> readProcFile(const fs::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string text;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n > 0) {
            text.append(buffer, static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        ::close(fd);
        if (n < 0)
            return std::nullopt;
        return text;
    }
}

} // namespace

bool isIdeRunning(const std::string& pathExe) {
    if (pathExe.empty())
        return false;
    // The file starting the IDE would run: a bare name is looked up on PATH.
    const std::string file = checkExecutable(pathExe).file;
    if (file.empty())
        return false;
    const fs::path ide = resolved(toFsPath(file));
    if (ide.empty())
        return false;
    const std::string self = std::to_string(::getpid());

    std::error_code ec;
    fs::directory_iterator it("/proc", ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const std::string pid = it->path().filename().string();
        if (!allDigits(pid) || pid == self)
            continue;
        // The executable: unreadable for other users' processes, which are passed over.
        std::error_code linkEc;
        const fs::path exe = fs::read_symlink(it->path() / "exe", linkEc);
        if (!linkEc) {
            const fs::path target(std::string(exeLinkTarget(exe.string())));
            if (target == ide || resolved(target) == ide)
                return true;
        }
        const std::optional<std::string> block = readProcFile(it->path() / "environ");
        if (!block)
            continue;
        if (environNamesAppImage(*block, [&](std::string_view value) {
                return resolved(fs::path(std::string(value))) == ide;
            }))
            return true;
    }
    return false;
}

} // namespace orvelin
