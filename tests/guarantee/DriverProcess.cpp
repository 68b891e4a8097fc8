/*
 * Runs the test driver as a child process with both its output streams sent to a file, in one
 * version for Windows and one for POSIX. The constructor opens the file, starts the child and
 * keeps its handle or pid; wait() then watches for the end or the time limit and reads the file
 * back into the result. Once wait() has set ended_, the destructor no longer stops the child.
 */
#include "DriverProcess.h"

#include "GuaranteeWorld.h"

#include <cstdlib>
#include <stdexcept>
#include <thread>

#ifdef _WIN32
#include "workspace/platform/Launch.h"

#include <windows.h>
#else
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace orvelin::guarantee {

std::string DriverResult::line() const {
    std::string text = output;
    // Trailing line ends go first, or the last line would come out empty: "trace\nok\r\n" becomes
    // "trace\nok", which gives "ok".
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    const auto eol = text.find_last_of('\n');
    return eol == std::string::npos ? text : text.substr(eol + 1);
}

std::string DriverProcess::output() const {
    try {
        return readBytes(output_);
    } catch (const std::exception&) {
        // An output file that cannot be read counts as empty, so wait() still reports how the
        // child ended.
        return {};
    }
}

DriverResult runDriver(const std::vector<std::string>& args, const fs::path& output) {
    DriverProcess driver(args, output);
    return driver.wait();
}

#ifdef _WIN32

fs::path driverExecutable() {
    std::wstring self(32768, L'\0');
    self.resize(GetModuleFileNameW(nullptr, self.data(), static_cast<DWORD>(self.size())));
    return fs::path(self).parent_path() / L"orvelin_operation.exe";
}

DriverProcess::DriverProcess(const std::vector<std::string>& args, fs::path output)
    : output_(std::move(output)) {
    SECURITY_ATTRIBUTES inherited{};
    inherited.nLength = sizeof inherited;
    // The child can only write through a handle it inherits, hence this flag and the TRUE passed
    // to CreateProcessW.
    inherited.bInheritHandle = TRUE;
    const HANDLE out =
        CreateFileW(output_.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherited,
                    CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (out == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make " + textOf(output_));
    const fs::path exe = driverExecutable();
    // Kept in a modifiable string because CreateProcessW may write into its command line.
    std::wstring commandLine = pathOf(windowsCommandLine(textOf(exe), args)).wstring();
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = nullptr;
    startup.hStdOutput = out;
    startup.hStdError = out;
    PROCESS_INFORMATION info{};
    BOOL started = FALSE;
    DWORD error = 0;
    // Wine's server now and then answers a start with ERROR_INTERNAL_ERROR when several
    // processes start at the same moment on a loaded machine; the same start a moment
    // later goes through. Any other error is the test's to report at once.
    for (int attempt = 0; attempt < 5; ++attempt) {
        started = CreateProcessW(exe.c_str(), commandLine.data(), nullptr, nullptr, TRUE,
                                 CREATE_NO_WINDOW | CREATE_UNICODE_ENVIRONMENT, nullptr, nullptr,
                                 &startup, &info);
        error = started ? 0 : GetLastError();
        if (started || error != ERROR_INTERNAL_ERROR)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(200 * (attempt + 1)));
    }
    // The child holds its own copy; closing ours before the check covers a failed start too.
    CloseHandle(out);
    if (!started)
        throw std::runtime_error("cannot start " + textOf(exe) + " (error " +
                                 std::to_string(error) + ")");
    CloseHandle(info.hThread);
    process_ = info.hProcess;
}

DriverProcess::~DriverProcess() {
    if (!ended_ && process_) {
        TerminateProcess(static_cast<HANDLE>(process_), 1);
        WaitForSingleObject(static_cast<HANDLE>(process_), INFINITE);
    }
    if (process_)
        CloseHandle(static_cast<HANDLE>(process_));
}

DriverResult DriverProcess::wait(std::chrono::milliseconds limit) {
    DriverResult result;
    const HANDLE h = static_cast<HANDLE>(process_);
    if (WaitForSingleObject(h, static_cast<DWORD>(limit.count())) != WAIT_OBJECT_0) {
        TerminateProcess(h, 1);
        WaitForSingleObject(h, INFINITE);
        // The result keeps killed false and exitCode -1, which tells a time-out from a kill.
        ended_ = true;
        result.output = output();
        return result;
    }
    ended_ = true;
    DWORD code = 0;
    GetExitCodeProcess(h, &code);
    // 137 is 128 + 9, the code shells give for SIGKILL, since Windows has no signals to report.
    result.killed = code == 137;
    result.exitCode = static_cast<int>(code);
    result.output = output();
    return result;
}

#else

fs::path driverExecutable() {
    const char* bin = std::getenv("ORVELIN_TEST_BIN");
    return fs::path(bin && *bin ? bin : ORVELIN_TEST_BIN_DIR) / "orvelin_operation";
}

DriverProcess::DriverProcess(const std::vector<std::string>& args, fs::path output)
    : output_(std::move(output)) {
    const std::string exe = driverExecutable().string();
    std::vector<std::string> all = {exe};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // argv points into the strings of `all`, which must not change or go away before execv.
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    // O_CLOEXEC closes this descriptor at execv, while the copies dup2 makes on 1 and 2 stay open.
    const int out = ::open(output_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0)
        throw std::runtime_error("cannot make " + output_.string());
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv(exe.c_str(), argv.data());
        ::_exit(127);
    }
    ::close(out);
    // A failed fork throws here, but a failed execv shows only later, as exit code 127 from
    // wait().
    if (pid < 0)
        throw std::runtime_error("cannot start " + exe);
    pid_ = pid;
}

DriverProcess::~DriverProcess() {
    if (!ended_ && pid_ > 0) {
        ::kill(pid_, SIGKILL);
        // The killed child must still be waited for, or it would remain a zombie.
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
}

DriverResult DriverProcess::wait(std::chrono::milliseconds limit) {
    DriverResult result;
    const auto deadline = std::chrono::steady_clock::now() + limit;
    int status = 0;
    for (;;) {
        // WNOHANG returns 0 while the child runs, so the loop can look at the deadline.
        const pid_t done = ::waitpid(pid_, &status, WNOHANG);
        if (done == pid_)
            break;
        // With no child left to wait for, the default result goes back; an interrupted call is
        // tried again.
        if (done < 0 && errno != EINTR) {
            ended_ = true;
            return result;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, &status, 0);
            ended_ = true;
            result.output = output();
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ended_ = true;
    result.killed = WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    // A child ended by another signal, such as SIGSEGV, gives killed false and exitCode -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    result.output = output();
    return result;
}

#endif

} // namespace orvelin::guarantee
