#include "workspace/platform/RunningIde.h"

#include "workspace/files/FileOps.h"
#include "workspace/platform/Launch.h"

#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>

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
        std::ifstream environ(it->path() / "environ", std::ios::binary);
        if (!environ)
            continue;
        const std::string block((std::istreambuf_iterator<char>(environ)),
                                std::istreambuf_iterator<char>());
        if (environNamesAppImage(block, [&](std::string_view value) {
                return resolved(fs::path(std::string(value))) == ide;
            }))
            return true;
    }
    return false;
}

} // namespace orvelin
