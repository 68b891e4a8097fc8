// Values fixed at start: the resource folder (build tree or installed), the icon path,
// the parameter file's path and the date stamp.

#include "app/StartupValues.h"
#include "support/TestSupport.h"
#include "workspace/FileOps.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <filesystem>
#include <fstream>
#include <regex>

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

TEST(StartupValues, ParamFilePathUsesSlashesOnly) {
    EXPECT_EQ(paramFilePathFor("/home/éric/projets"), "/home/éric/projets/Fiparam.json");
    EXPECT_EQ(paramFilePathFor("/"), "/Fiparam.json");
#ifdef _WIN32
    EXPECT_EQ(paramFilePathFor("C:\\Users\\x"), "C:/Users/x/Fiparam.json");
#endif
}

TEST(StartupValues, DateStampIsDayMonthYear) {
    EXPECT_TRUE(std::regex_match(todayStamp(),
                                 std::regex(R"((0[1-9]|[12]\d|3[01])/(0[1-9]|1[0-2])/\d{4})")))
        << todayStamp();
}

TEST(StartupValues, ForTheRunningProcess) {
    test::TestWorld world; // working folder and HOME of its own
    const fs::path bin = toFsPath(test::binDir().toStdString());
    const StartupValues v = computeStartupValues(bin);
    EXPECT_EQ(v.LocActu, world.work().toStdString());
    EXPECT_EQ(v.FiParam, world.paramFile().toStdString());
    EXPECT_EQ(v.resourceFolder, fromFsPath(bin));
    // The icon beside the executable; without one, the home folder's (existing or not).
    EXPECT_EQ(v.iconPath, fromFsPath(bin / "Tovique.ico"));
    const StartupValues bare = computeStartupValues(toFsPath(world.makeDir("vide").toStdString()));
    EXPECT_EQ(bare.iconPath, (world.home() + "/Tovique.ico").toStdString());
    EXPECT_EQ(v.Datjour, todayStamp());
}

} // namespace
