// The check for an IDE already running, against real running processes: a copy of
// a small system program stands for the IDE.

#include "support/CoreSupport.h"
#include "workspace/platform/RunningIde.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using orvelin::isIdeRunning;

namespace {

// A process that sleeps until it is stopped; stopped and reaped when it goes.
class RunningProcess {
public:
    RunningProcess(const fs::path& exe, std::vector<std::string> env = {}) {
        std::vector<std::string> args = {exe.string(), "60"};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        for (char** e = environ; *e; ++e)
            env.emplace_back(*e);
        std::vector<char*> envp;
        for (auto& e : env)
            envp.push_back(e.data());
        envp.push_back(nullptr);
        if (posix_spawn(&m_pid, exe.c_str(), nullptr, nullptr, argv.data(), envp.data()) != 0)
            m_pid = -1;
    }
    ~RunningProcess() { stop(); }
    void stop() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
            m_pid = -1;
        }
    }
    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

// The check as soon as it sees the process, giving a loaded machine up to five
// seconds to show the new process in /proc.
bool seenRunning(const fs::path& exe) {
    for (int i = 0; i < 100; ++i) {
        if (isIdeRunning(exe.string()))
            return true;
        ::usleep(50 * 1000);
    }
    return false;
}

class RunningIdeTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = m_dir.path();
        ide = root / "arduino-ide";
        fs::copy_file("/bin/sleep", ide);
        fs::permissions(ide, fs::perms::owner_all);
    }
    orvelin::test::TempFolder m_dir;
    fs::path root;
    fs::path ide;
};

TEST_F(RunningIdeTest, SeesNothingWhenTheIdeIsNotRunning) {
    EXPECT_FALSE(isIdeRunning(ide.string()));
    EXPECT_FALSE(isIdeRunning(""));
    EXPECT_FALSE(isIdeRunning((root / "missing").string()));
}

TEST_F(RunningIdeTest, SeesTheRunningExecutableByItsPathOrThroughALink) {
    fs::create_symlink(ide, root / "link-to-ide");
    RunningProcess process(ide);
    ASSERT_TRUE(process.started());
    EXPECT_TRUE(seenRunning(ide));
    EXPECT_TRUE(seenRunning((root / "link-to-ide")));

    // Another copy of the same program elsewhere is another IDE.
    fs::copy_file(ide, root / "other-ide");
    EXPECT_FALSE(isIdeRunning((root / "other-ide").string()));

    process.stop();
    EXPECT_FALSE(isIdeRunning(ide.string()));
}

TEST_F(RunningIdeTest, SeesAnExecutableStartedThroughALink) {
    fs::create_symlink(ide, root / "launcher");
    RunningProcess process(root / "launcher");
    ASSERT_TRUE(process.started());
    EXPECT_TRUE(seenRunning(ide));
}

TEST_F(RunningIdeTest, SeesAnIdeStartedFromAnAppImage) {
    // An AppImage runs from a mounted copy; its environment names the image file.
    const fs::path image = root / "arduino-ide_2.3.6_Linux_64bit.AppImage";
    fs::copy_file(ide, image);
    fs::create_symlink(image, root / "ide.AppImage");
    RunningProcess process("/bin/sleep", {"APPIMAGE=" + image.string()});
    ASSERT_TRUE(process.started());
    EXPECT_TRUE(seenRunning(image));
    EXPECT_TRUE(seenRunning((root / "ide.AppImage")));
    EXPECT_FALSE(isIdeRunning(ide.string()));
}

TEST(RunningIdeHelpers, ReadsTheExecutableOfAReplacedProgram) {
    EXPECT_EQ(orvelin::exeLinkTarget("/opt/ide/arduino-ide (deleted)"), "/opt/ide/arduino-ide");
    EXPECT_EQ(orvelin::exeLinkTarget("/opt/ide/arduino-ide"), "/opt/ide/arduino-ide");
}

TEST(RunningIdeHelpers, FindsAppImageOnlyAsAWholeVariable) {
    using namespace std::string_literals;
    auto is = [](std::string_view want) {
        return [want](std::string_view v) { return v == want; };
    };
    const std::string block = "HOME=/root\0APPIMAGE=/a/ide.AppImage\0PATH=/bin\0"s;
    EXPECT_TRUE(orvelin::environNamesAppImage(block, is("/a/ide.AppImage")));
    EXPECT_FALSE(orvelin::environNamesAppImage(block, is("/b/ide.AppImage")));
    EXPECT_FALSE(
        orvelin::environNamesAppImage("XAPPIMAGE=/a/ide.AppImage\0"s, is("/a/ide.AppImage")));
    EXPECT_TRUE(orvelin::environNamesAppImage("APPIMAGE=/a/ide.AppImage"s, is("/a/ide.AppImage")));
}

} // namespace
