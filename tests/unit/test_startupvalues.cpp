// Values fixed at start: the resource folder (build tree or installed), the icon path,
// the parameter file's path and the date stamp.

#include "app/StartupValues.h"
#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;
using namespace orvelin;

namespace {

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

class StartupValuesTest : public ::testing::Test {
protected:
    fs::path root() const { return m_dir.path(); }

private:
    test::TempFolder m_dir;
};

TEST_F(StartupValuesTest, ResourceFolderIsBesideTheExecutableInTheBuildTree) {
    touch(root() / "build/bin/Tovique.png");
    EXPECT_EQ(resourceFolderFor(root() / "build/bin"), fromFsPath(root() / "build/bin"));
}

TEST_F(StartupValuesTest, ResourceFolderIsTheDataFolderOnceInstalled) {
    for (const char* icon : {"Tovique.png", "Tovique.ico"}) {
        const fs::path prefix = root() / icon / "usr";
        fs::create_directories(prefix / "bin");
        touch(prefix / "share/orvelin" / icon);
        EXPECT_EQ(resourceFolderFor(prefix / "bin"), fromFsPath(prefix / "share/orvelin")) << icon;
    }
    // An empty data folder is not the resource folder.
    fs::create_directories(root() / "vide/bin");
    fs::create_directories(root() / "vide/share/orvelin");
    EXPECT_EQ(resourceFolderFor(root() / "vide/bin"), fromFsPath(root() / "vide/bin"));
}

TEST_F(StartupValuesTest, GuideFollowsTheResourceFolder) {
    // Installed: the documentation folder of the same prefix, not the data folder.
    const fs::path prefix = root() / "usr";
    touch(prefix / "share/orvelin/Tovique.png");
    const fs::path bin = prefix / "bin";
    fs::create_directories(bin);
    EXPECT_EQ(guideFileFor(bin, resourceFolderFor(bin)),
              fromFsPath(prefix / "share/doc/orvelin/guide.md"));
    // A build tree or a Windows folder: beside the executable.
    touch(root() / "build/bin/Tovique.png");
    EXPECT_EQ(guideFileFor(root() / "build/bin", resourceFolderFor(root() / "build/bin")),
              fromFsPath(root() / "build/bin/guide.md"));
}

TEST(StartupValues, ParamFilePathUsesSlashesOnly) {
    EXPECT_EQ(paramFilePathFor("/home/éric/projets"), "/home/éric/projets/Fiparam.json");
    EXPECT_EQ(paramFilePathFor("/"), "/Fiparam.json");
#ifdef _WIN32
    EXPECT_EQ(paramFilePathFor("C:\\Users\\x"), "C:/Users/x/Fiparam.json");
#endif
}

TEST(StartupValues, DateStampIsDayThenMonthThenYear) {
    struct Case {
        int year, month, day;
        const char* stamp;
    };
    // Days above 12 tell the day from the month; single digits take a leading zero.
    const Case cases[] = {
        {2026, 12, 25, "25/12/2026"},
        {2027, 1, 3, "03/01/2027"},
        {2025, 2, 28, "28/02/2025"},
        {2000, 10, 31, "31/10/2000"},
    };
    for (const Case& c : cases) {
        std::tm day{};
        day.tm_year = c.year - 1900;
        day.tm_mon = c.month - 1;
        day.tm_mday = c.day;
        EXPECT_EQ(dateStamp(day), c.stamp);
    }
}

// Today by a clock other than the tool's: the system's date(1), not the C library the
// tool calls.
std::string dateCommandToday() {
    std::string day;
    if (FILE* date = ::popen("date +%d/%m/%Y", "r")) {
        char line[32] = {};
        if (std::fgets(line, sizeof line, date))
            day = line;
        ::pclose(date);
    }
    if (!day.empty() && day.back() == '\n')
        day.pop_back();
    return day;
}

// A run across midnight may see either day.
::testing::AssertionResult isToday(const std::string& stamp, const std::string& before) {
    const std::string after = dateCommandToday();
    if (stamp == before || stamp == after)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << stamp << " is not today, " << after;
}

TEST(StartupValues, TodayIsTheLocalDate) {
    const std::string before = dateCommandToday();
    EXPECT_TRUE(isToday(todayStamp(), before));
}

TEST(StartupValues, ForTheRunningProcess) {
    test::World world; // HOME of its own
    const fs::path before = fs::current_path();
    fs::create_directories(world.at("travail"));
    fs::current_path(world.at("travail"));
    const std::string today = dateCommandToday();
    const fs::path bin = test::binFolder();
    const StartupValues v = computeStartupValues(bin);
    fs::current_path(before);
    EXPECT_EQ(v.LocActu, world.text("travail"));
    EXPECT_EQ(v.FiParam, world.text("travail/Fiparam.json"));
    EXPECT_EQ(v.resourceFolder, fromFsPath(bin));
    // The icon beside the executable; without one, the home folder's (existing or not).
    EXPECT_EQ(v.iconPath, fromFsPath(bin / "Tovique.ico"));
    const StartupValues bare = computeStartupValues(toFsPath(world.makeDir("vide")));
    EXPECT_EQ(bare.iconPath, world.text("maison/Tovique.ico"));
    EXPECT_TRUE(isToday(v.Datjour, today));
}

} // namespace
