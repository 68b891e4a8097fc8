#pragma once
// Whether the Arduino IDE is already running. The IDE reads its configuration once,
// when it starts, and a second start only hands the sketch to the running instance,
// which keeps the boards and libraries it loaded: publishing a program's configuration
// while it runs would look like success and change nothing.

#include <string>
#include <string_view>

namespace orvelin {

// True when a running process's executable is the file that starting pathExe would run
// (checkExecutable: a bare name is looked up on PATH; links resolved on both sides),
// or when its environment names pathExe as APPIMAGE (an IDE started from an AppImage
// runs from a mounted copy). Processes whose details cannot be read are passed over.
// "Valider" and "Oui" then change nothing and say so (Msg::IdeRunning).
bool isIdeRunning(const std::string& pathExe);

// Helpers of the check, shared by the platform files.

// The executable named by a /proc/<pid>/exe link: the kernel appends " (deleted)" when
// the file was replaced or removed since the process started.
std::string_view exeLinkTarget(std::string_view link);

// True when a NUL-separated environment block holds APPIMAGE=<value> and isSame(value).
template <class Same> bool environNamesAppImage(std::string_view block, Same isSame) {
    constexpr std::string_view key = "APPIMAGE=";
    std::size_t start = 0;
    while (start < block.size()) {
        std::size_t end = block.find('\0', start);
        if (end == std::string_view::npos)
            end = block.size();
        std::string_view entry = block.substr(start, end - start);
        if (entry.substr(0, key.size()) == key && isSame(entry.substr(key.size())))
            return true;
        start = end + 1;
    }
    return false;
}

} // namespace orvelin
