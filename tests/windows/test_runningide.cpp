// The running-IDE check on Windows, against a real process started from a copy of a
// small program of the tests' own.

#include "WinTestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Paths.h"
#include "workspace/platform/RunningIde.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace orvelin;
using namespace orvelin::wintest;

namespace {

// A started process, ended when the object goes.
class Started {
public:
    explicit Started(const fs::path& exe) {
        STARTUPINFOW si{};
        si.cb = sizeof si;
        // The path is quoted because it holds spaces. CreateProcessW may write into its command
        // line, so it gets the buffer of a local string and not a constant.
        std::wstring line = L"\"" + exe.wstring() + L"\"";
        ok_ = CreateProcessW(exe.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                             &si, &pi_);
    }
    ~Started() { stop(); }
    // A copy would hold the same two handles and close them a second time.
    Started(const Started&) = delete;
    Started& operator=(const Started&) = delete;

    bool ok() const { return ok_; }
    // Can be called more than once: ok_ is cleared at the end, so the destructor does nothing
    // after an explicit stop.
    void stop() {
        if (!ok_)
            return;
        TerminateProcess(pi_.hProcess, 0);
        // TerminateProcess only starts the ending. Without this wait, of 10 seconds at most, a
        // check made right after stop() could still find the process.
        WaitForSingleObject(pi_.hProcess, 10000);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
        ok_ = false;
    }

private:
    PROCESS_INFORMATION pi_{};
    bool ok_ = false;
};

// Changes ASCII letters only; the UTF-8 bytes of "é" stay as they are, so the path remains valid.
std::string upper(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](char c) {
        return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
    });
    return s;
}

} // namespace

TEST(WindowsRunningIde, FindsTheRunningExecutableByItsPathOnly) {
    TempFolder temp;
    const fs::path fake = besideThisProgram(L"orvelin_fake_ide.exe");
    ASSERT_TRUE(fs::exists(fake)) << fake.string();
    const fs::path folder = temp / L"Arduino IDE été";
    fs::create_directories(folder);
    const fs::path ide = folder / L"Arduino IDE.exe";
    // A second copy with the same file name that is never started, to show that the name alone
    // does not count as a match.
    const fs::path sameNameElsewhere = temp / L"Arduino IDE.exe";
    fs::copy_file(fake, ide);
    fs::copy_file(fake, sameNameElsewhere);
    const std::string idePath = fromFsPath(ide);

    EXPECT_FALSE(isIdeRunning(idePath)) << "nothing started yet";

    // Declared after temp and so destroyed before it: the process has ended by the time the folder
    // holding its executable is cleaned up, even if an assertion returns early.
    Started running(ide);
    ASSERT_TRUE(running.ok()) << "error " << GetLastError();
    EXPECT_TRUE(isIdeRunning(idePath));
    EXPECT_TRUE(isIdeRunning(upper(slashForm(idePath)))) << "other case, \"/\" separators";
    EXPECT_FALSE(isIdeRunning(fromFsPath(sameNameElsewhere))) << "same name, other file";
    EXPECT_FALSE(isIdeRunning(fromFsPath(temp / L"absent.exe")));
    EXPECT_FALSE(isIdeRunning(""));

    running.stop();
    EXPECT_FALSE(isIdeRunning(idePath)) << "after it ended";
}
