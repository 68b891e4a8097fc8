// Links followed as Linux follows them (resolveLinks, writeTarget), and the case-blind
// comparison that Windows' rules use when they are tested here.

#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Links.h"
#include "workspace/files/NameCase.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// W/réel/sous/f.yaml; W/lien -> réel (absolute), W/relatif -> lien (relative, a chain).
class LinuxLinks : public ::testing::Test {
protected:
    void SetUp() override {
        fs::create_directories(w / "réel" / "sous");
        test::writeBytes(file(), "x");
        fs::create_symlink(w / "réel", w / "lien");
        fs::create_symlink("lien", w / "relatif");
    }
    fs::path file() const { return w / "réel" / "sous" / "f.yaml"; }

    test::TempFolder folder;
    const fs::path w = fs::canonical(folder.path());
};

} // namespace

TEST_F(LinuxLinks, ResolveLinksFollowsChainsAndKeepsWhatDoesNotExist) {
    const std::string real = fromFsPath(w / "réel");
    const std::pair<fs::path, std::string> cases[] = {
        {w / "lien" / "sous" / "f.yaml", real + "/sous/f.yaml"},
        {w / "relatif" / "sous", real + "/sous"},
        {w / "relatif" / "neuf" / "programme" / "arduino-cli.yaml",
         real + "/neuf/programme/arduino-cli.yaml"},
        {w / "réel", real},
    };
    for (const auto& [path, expected] : cases)
        EXPECT_EQ(resolveLinks(fromFsPath(path)), expected) << path;
}

TEST_F(LinuxLinks, WriteTargetIsTheEndOfTheChain) {
    fs::create_symlink(w / "relatif" / "sous" / "f.yaml", w / "f-lien.yaml");
    fs::create_symlink("f-lien.yaml", w / "f-relatif.yaml");
    EXPECT_EQ(writeTarget(w / "f-relatif.yaml"), w / "relatif" / "sous" / "f.yaml");
    EXPECT_EQ(writeTarget(file()), file());
    EXPECT_EQ(writeTarget(w / "absent"), w / "absent");
    // A link that leads nowhere yet: the write makes the file it names.
    fs::create_symlink("à venir.yaml", w / "pendant");
    EXPECT_EQ(writeTarget(w / "pendant"), w / "à venir.yaml");
}

TEST_F(LinuxLinks, WriteTargetRefusesALoop) {
    fs::create_symlink("boucle-b", w / "boucle-a");
    fs::create_symlink("boucle-a", w / "boucle-b");
    EXPECT_THROW(writeTarget(w / "boucle-a"), FileError);
}

// Windows' rules, as they are tested on Linux: ASCII letters only. A Windows build
// compares as NTFS does (tests/windows/test_links.cpp).
TEST(NameCaseHere, AsciiLettersOnly) {
    EXPECT_TRUE(sameIgnoringCase("C:/Applis/Test1", "c:/APPLIS/test1"));
    EXPECT_TRUE(sameIgnoringCase("", ""));
    EXPECT_FALSE(sameIgnoringCase("Test1", "Test12"));
    EXPECT_FALSE(sameIgnoringCase("a", "b"));
    EXPECT_FALSE(sameIgnoringCase("É", "é"));
}
