// What program/ reads of what lies on disk: the platforms installed in a
// board version as data (and the window's line made of them, unchanged), and the
// libraries of a program's `user` folder with their name and version.

#include "support/CoreSupport.h"
#include "workspace/overview/Overview.h"
#include "workspace/program/Libraries.h"
#include "workspace/program/Platforms.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// A fresh folder per test, removed after it.
class ProgramContents : public ::testing::Test {
protected:
    // What the functions are given: a path under root as UTF-8 text.
    std::string text(const std::string& relative) const { return test::textOf(root / relative); }

    // Creates the missing parents too, and a folder that already exists is no error, so tests may
    // call this in any order and with overlapping paths.
    fs::path folder(const std::string& relative) const {
        fs::create_directories(root / relative);
        return root / relative;
    }
    // Makes the parent folders first, so a test can name a deep path without calling folder().
    // Binary mode keeps line ends such as CR LF exactly as the case spells them, and the temporary
    // stream closes at the end of its statement, so the bytes are written out before the code
    // under test reads them.
    void file(const std::string& relative, std::string_view bytes) const {
        fs::create_directories((root / relative).parent_path());
        std::ofstream(root / relative, std::ios::binary) << bytes;
    }

    // Must stay declared before root: members are initialised in declaration order, and root takes
    // its value from folder_.path().
    test::TempFolder folder_{"orvelin-program"};
    const fs::path root = folder_.path();
};

struct Platform {
    const char* vendor;
    const char* architecture;
    const char* version;
};

// Compares in order, so it checks the sorting as well as the content. The index printed after a
// failure tells which row differs.
void expectPlatforms(const std::vector<InstalledPlatform>& got,
                     const std::vector<Platform>& expected) {
    // A differing count returns from this helper before the loop could index past the end of
    // expected. It does not end the calling test.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].vendor, expected[i].vendor) << i;
        EXPECT_EQ(got[i].architecture, expected[i].architecture) << i;
        EXPECT_EQ(got[i].version, expected[i].version) << i;
    }
}

TEST_F(ProgramContents, PlatformsAreEachVersionFolderUnderHardwareSortedByField) {
    ORVELIN_NEEDS_LINKS();
    // The folders are made out of order on purpose, esp32 before arduino and samd before avr, so
    // that the expected order has to come from sorting. The fields are read off the path:
    // packages/esp32/hardware/esp32/2.0.17 gives vendor esp32, architecture esp32, version 2.0.17.
    folder("v/packages/esp32/hardware/esp32/2.0.17");
    folder("v/packages/arduino/hardware/samd/1.8.13");
    folder("v/packages/arduino/hardware/avr/1.8.6");
    // Versions sort as text, not as numbers: 1.8.10 comes before 1.8.6 because '1' is less than
    // '6' at the first differing character.
    folder("v/packages/arduino/hardware/avr/1.8.10");
    folder("v/packages/arduino/tools/avr-gcc/7.3.0"); // tools are no platform
    folder("v/packages/nohardware");                  // a vendor with no hardware folder
    file("v/packages/arduino/hardware/avr/notes.txt", "a file is no version");
    file("v/packages/stray.txt", "a file is no vendor");
    // A link to a version folder counts, as the IDE follows it.
    folder("elsewhere/3.0.0");
    // The parent has to exist before the next step, since create_directory_symlink makes only the
    // link itself.
    folder("v/packages/a-b/hardware/x");
    fs::create_directory_symlink(root / "elsewhere/3.0.0",
                                 root / "v/packages/a-b/hardware/x/3.0.0");

    const auto platforms = installedPlatforms(text("v"));
    expectPlatforms(platforms, {{"a-b", "x", "3.0.0"},
                                {"arduino", "avr", "1.8.10"},
                                {"arduino", "avr", "1.8.6"},
                                {"arduino", "samd", "1.8.13"},
                                {"esp32", "esp32", "2.0.17"}});
}

TEST_F(ProgramContents, NoPlatformsWhereThereIsNoPackagesFolder) {
    folder("empty");
    // A folder without packages and a path that does not exist give the same empty list, not an
    // error.
    EXPECT_TRUE(installedPlatforms(text("empty")).empty());
    EXPECT_TRUE(installedPlatforms(text("absent")).empty());
}

// The window's line is the texts sorted as bytes, as it always was: "a-b:" comes before
// "a:" there (':' sorts after '-'), while the data puts vendor "a" first.
TEST(PlatformsText, ShowsTheSortedTextsOfThePlatforms) {
    EXPECT_EQ(platformsText({}), "aucune plateforme installée");
    EXPECT_EQ(platformsText({{"arduino", "avr", "1.8.6"}}), "arduino:avr 1.8.6");
    EXPECT_EQ(platformsText({{"a", "x", "1"}, {"a-b", "x", "1"}, {"arduino", "avr", "1.8.6"}}),
              "a-b:x 1, a:x 1, arduino:avr 1.8.6");
}

// One library.properties content and what must be read from it. The library's folder is named
// "lib" in every case, so an expected name of "lib" means the name fell back to the folder's.
struct PropertiesCase {
    const char* description;
    const char* properties; // nullptr: no library.properties
    const char* name;
    const char* version;
};

TEST_F(ProgramContents, ReadsNameAndVersionOfEachLibrary) {
    const std::vector<PropertiesCase> cases = {
        {"plain lines", "name=Servo\nversion=1.2.1\nauthor=Michael\n", "Servo", "1.2.1"},
        {"CR LF and no end of line", "name=Servo\r\nversion=1.2.1", "Servo", "1.2.1"},
        {"blanks around key and value", "  name =  Adafruit GFX Library \t\n version\t= 1.11.9\n",
         "Adafruit GFX Library", "1.11.9"},
        {"comments, empty lines, a line without =",
         "# name=Commented\n\nsentence=Drives it\nname=Real\nnothing here\nversion=2\n", "Real",
         "2"},
        {"a byte-order mark before the first key", "\xEF\xBB\xBFname=Bom\nversion=0.1\n", "Bom",
         "0.1"},
        {"a value holding =", "name=A=B\nversion=1.0=beta\n", "A=B", "1.0=beta"},
        {"the later of two lines wins", "name=Old\nname=New\nversion=1\nversion=2\n", "New", "2"},
        {"no version", "name=Lonely\n", "Lonely", ""},
        {"no name: the folder's", "version=3.4\n", "lib", "3.4"},
        {"an empty name: the folder's", "name=\nversion=3.4\n", "lib", "3.4"},
        {"accented UTF-8 kept as bytes", "name=Bibliothèque été\nversion=1\n", "Bibliothèque été",
         "1"},
        {"no library.properties: the folder's name", nullptr, "lib", ""},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const PropertiesCase& c = cases[i];
        // Each case gets its own user folder (user0, user1 and so on). With a shared one, the case
        // without library.properties would find the file left by the case before it.
        const std::string user = "user" + std::to_string(i);
        folder(user + "/libraries/lib");
        // The null check is needed because a string_view cannot be built from a null pointer. The
        // library folder already exists from the call above, so this case still has a library to
        // list.
        if (c.properties)
            file(user + "/libraries/lib/library.properties", c.properties);
        const auto libraries = librariesIn(text(user));
        // Guards the libraries[0] reads below. A wrong count ends the whole test, while a wrong
        // field only marks its case and lets the later ones run.
        ASSERT_EQ(libraries.size(), 1u) << c.description;
        EXPECT_EQ(libraries[0].folder, "lib") << c.description;
        EXPECT_EQ(libraries[0].name, c.name) << c.description;
        EXPECT_EQ(libraries[0].version, c.version) << c.description;
    }
}

TEST_F(ProgramContents, ListsEachLibraryFolderSortedByFolder) {
    ORVELIN_NEEDS_LINKS();
    file("u/libraries/Servo/library.properties", "name=Servo\nversion=1.2.1\n");
    file("u/libraries/Adafruit_GFX_Library/library.properties",
         "name=Adafruit GFX Library\nversion=1.11.9\n");
    file("u/libraries/readme.txt", "a file is no library");
    folder("u/libraries/Legacy"); // an old library without properties
    folder("shared/Shared");
    file("shared/Shared/library.properties", "name=Shared\nversion=5\n");
    // The link and its target have different names to tell the two sources apart: the folder field
    // must be the link's own name, Linked, while name and version come from the file reached
    // through it, Shared and 5.
    fs::create_directory_symlink(root / "shared/Shared", root / "u/libraries/Linked");

    const auto libraries = librariesIn(text("u"));
    ASSERT_EQ(libraries.size(), 4u);
    // Rows are folder, name, version. The order is by folder: sorted by name, Servo would come
    // before Shared and the last two rows would swap.
    const std::vector<std::vector<std::string>> expected = {
        {"Adafruit_GFX_Library", "Adafruit GFX Library", "1.11.9"},
        {"Legacy", "Legacy", ""},
        {"Linked", "Shared", "5"},
        {"Servo", "Servo", "1.2.1"},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(libraries[i].folder, expected[i][0]) << i;
        EXPECT_EQ(libraries[i].name, expected[i][1]) << i;
        EXPECT_EQ(libraries[i].version, expected[i][2]) << i;
    }
}

TEST_F(ProgramContents, NoLibrariesWithoutALibrariesFolder) {
    folder("u");
    EXPECT_TRUE(librariesIn(text("u")).empty());
    EXPECT_TRUE(librariesIn(text("absent")).empty());
    // Here the libraries path exists but cannot be listed as a folder, which must also give an
    // empty list.
    file("f/libraries", "a file, not a folder");
    EXPECT_TRUE(librariesIn(text("f")).empty());
}

TEST_F(ProgramContents, AnUnreadablePropertiesFileNamesTheLibraryByItsFolder) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    file("u/libraries/Locked/library.properties", "name=Hidden\nversion=9\n");
    // Only the file loses its permissions. Its folder can still be listed, so the library is
    // found, and the file can still be deleted with the test's folder.
    fs::permissions(root / "u/libraries/Locked/library.properties", fs::perms::none);
    const auto libraries = librariesIn(text("u"));
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_EQ(libraries[0].name, "Locked");
    // Neither value of the file may show: the version stays empty, just as when there is no
    // library.properties.
    EXPECT_EQ(libraries[0].version, "");
}

TEST_F(ProgramContents, AProgramsLibrariesAreThoseOfTheUserFolderItsCopyNames) {
    const fs::path program = folder("Applis/Robot");
    file("Applis/Robot/libraries/Servo/library.properties", "name=Servo\nversion=1.2.1\n");
    // The user entry points at the program's own folder, so the path goes from the yaml file to
    // directories.user and then to its libraries subfolder.
    file("Applis/Robot/arduino-cli.yaml", "board_manager:\n  additional_urls: []\n"
                                          "directories:\n  data: /cartes/v1\n  user: " +
                                              test::textOf(program) + "\n");
    const auto libraries = programLibraries(test::textOf(program / "arduino-cli.yaml"));
    ASSERT_EQ(libraries.size(), 1u);
    EXPECT_EQ(libraries[0].name, "Servo");
    EXPECT_EQ(libraries[0].version, "1.2.1");

    // A copy that names no user folder, one that cannot be read, and none at all.
    file("a/none.yaml", "directories:\n  data: /cartes/v1\n");
    // The bracket is never closed, so this is not valid YAML. The parse failure must end as an
    // empty list and not reach the caller as an exception.
    file("a/broken.yaml", "directories: [unclosed\n");
    EXPECT_TRUE(programLibraries(text("a/none.yaml")).empty());
    EXPECT_TRUE(programLibraries(text("a/broken.yaml")).empty());
    EXPECT_TRUE(programLibraries(text("a/absent.yaml")).empty());
}

} // namespace
