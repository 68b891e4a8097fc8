#include "workspace/files/FaultInjection.h"

#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/files/SystemReason.h"

#include <atomic>
#include <cerrno>
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <csignal>
#include <unistd.h>
#endif

namespace orvelin::faultinjection {
namespace {

std::atomic<int> failing{0};
std::atomic<int> counted{0};
std::atomic<int> killing{0};

} // namespace

void killAtChange(int n) {
    killing = n < 0 ? 0 : n;
    counted = 0;
}

void failChange(int n) {
    failing = n < 0 ? 0 : n;
    counted = 0;
}

int changesCounted() {
    return counted;
}

void beforeChange(Msg action, const std::filesystem::path& path) {
    const int n = ++counted;
    if (killing != 0 && n == killing) {
#ifdef _WIN32
        TerminateProcess(GetCurrentProcess(), 137);
#else
        ::kill(::getpid(), SIGKILL);
#endif
    }
    if (failing == 0 || n != failing)
        return;
#ifdef _WIN32
    const std::string why = windowsErrorReason(ERROR_ACCESS_DENIED);
#else
    const std::string why = errnoReason(EACCES);
#endif
    throw FileError(messageText(action, quotedPath(fromFsPath(path)), why), why);
}

} // namespace orvelin::faultinjection
