// Values fixed at start: the resource folder (build tree or installed), the icon path,
// the parameter file's path and the date stamp.

#include "app/StartupValues.h"
#include "support/TestSupport.h"
#include "workspace/files/FileOps.h"

#include <gtest/gtest.h>

#include <QDate>
#include <QTemporaryDir>

#include <filesystem>
#include <fstream>

namespace fs = std::filesystem;
using namespace orvelin;

namespace {

void touch(const fs::path& file) {
    fs::create_directories(file.parent_path());
    std::ofstream(file) << "x";
}

class StartupValuesTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_dir.isValid()); }
    fs::path root() const { return toFsPath(m_dir.path().toStdString()); }

private:
    QTemporaryDir m_dir;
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

// Today by the test's own clock (Qt's calendar, not the C library's); a run across
// midnight may see either day.
::testing::AssertionResult isToday(const std::string& stamp, const QString& before) {
    const QString after = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const QString got = QString::fromStdString(stamp);
    if (got == before || got == after)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << stamp << " is not today, " << after.toStdString();
}

TEST(StartupValues, TodayIsTheLocalDate) {
    const QString before = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    EXPECT_TRUE(isToday(todayStamp(), before));
}

TEST(StartupValues, ForTheRunningProcess) {
    test::TestWorld world; // working folder and HOME of its own
    const QString today = QDate::currentDate().toString(QStringLiteral("dd/MM/yyyy"));
    const fs::path bin = toFsPath(test::binDir().toStdString());
    const StartupValues v = computeStartupValues(bin);
    EXPECT_EQ(v.LocActu, world.work().toStdString());
    EXPECT_EQ(v.FiParam, world.paramFile().toStdString());
    EXPECT_EQ(v.resourceFolder, fromFsPath(bin));
    // The icon beside the executable; without one, the home folder's (existing or not).
    EXPECT_EQ(v.iconPath, fromFsPath(bin / "Tovique.ico"));
    const StartupValues bare = computeStartupValues(toFsPath(world.makeDir("vide").toStdString()));
    EXPECT_EQ(bare.iconPath, (world.home() + "/Tovique.ico").toStdString());
    EXPECT_TRUE(isToday(v.Datjour, today));
}

} // namespace
