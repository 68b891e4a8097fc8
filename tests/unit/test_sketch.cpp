/*
 * Checks the starting text of a sketch, the paths of a program's folders and the making of folders
 * on disk. The line end and the path rules are passed in as arguments, so the Windows results are
 * checked on any system without touching a file. The folder tests do write, inside a temporary
 * folder belonging to each test.
 */
#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Folders.h"
#include "workspace/program/Sketch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace orvelin;
namespace fs = std::filesystem;

TEST(SketchText, IsTheTemplateToTheByte) {
    EXPECT_EQ(sketchText("Test1", "24/02/2025", "ESP32_v3", "\n"),
              "//Test1_v1.ino\n"
              "// Ecrit le 24/02/2025 pour carte ESP32_v3\n"
              "\n"
              "\n"
              "void setup() {\n"
              "\n"
              "\n"
              "}\n"
              "\n"
              "\n"
              "void loop(){\n"
              "\n"
              "\n"
              "}");
}

TEST(SketchText, UsesTheGivenLineEndBetweenLinesOnly) {
    const std::string text = sketchText("Chaîne", "01/01/2026", "Carte été", "\r\n");
    // Searching backwards from position 0 can match only at the very start, so this is a test of
    // the beginning of the text.
    EXPECT_EQ(text.rfind("//Chaîne_v1.ino\r\n// Ecrit le 01/01/2026 pour carte Carte été\r\n", 0),
              0u);
    EXPECT_EQ(text.substr(text.size() - 3), "\r\n}");
    std::size_t crlf = 0;
    for (std::size_t at = text.find("\r\n"); at != std::string::npos;
         at = text.find("\r\n", at + 2))
        ++crlf;
    // The template has 14 lines and the last one, the closing brace, has no line end: 13 remain.
    EXPECT_EQ(crlf, 13u);
    EXPECT_EQ(text.find('\n'), text.find("\r\n") + 1) << "no bare line feed";
}

// One program name under one applications folder, with the four paths expected from them. The
// rules are part of the case because the separator depends on them, not on the system running the
// test.
struct LayoutCase {
    const char* applis;
    const char* name;
    PathRules rules;
    const char* program;
    const char* docs;
    const char* sketchFolder;
    const char* sketchFile;
};

TEST(ProgramLayout, IsInNativeForm) {
    const LayoutCase cases[] = {
        {"D:/Applis", "Test1", PathRules::Windows, "D:\\Applis\\Test1", "D:\\Applis\\Test1\\Docs",
         "D:\\Applis\\Test1\\Docs\\Test1_v1", "D:\\Applis\\Test1\\Docs\\Test1_v1\\Test1_v1.ino"},
        {"//serveur/partage/Applis/", "Prog", PathRules::Windows,
         "\\\\serveur\\partage\\Applis\\Prog", "\\\\serveur\\partage\\Applis\\Prog\\Docs",
         "\\\\serveur\\partage\\Applis\\Prog\\Docs\\Prog_v1",
         "\\\\serveur\\partage\\Applis\\Prog\\Docs\\Prog_v1\\Prog_v1.ino"},
        {"/home/zoé//Applis/./", "Test1", PathRules::Posix, "/home/zoé/Applis/Test1",
         "/home/zoé/Applis/Test1/Docs", "/home/zoé/Applis/Test1/Docs/Test1_v1",
         "/home/zoé/Applis/Test1/Docs/Test1_v1/Test1_v1.ino"},
        // A name holding a separator names nested folders; the sketch file is named by
        // the last component, in the last folder, where the IDE looks for it.
        {"/a", "x/prog", PathRules::Posix, "/a/x/prog", "/a/x/prog/Docs",
         "/a/x/prog/Docs/x/prog_v1", "/a/x/prog/Docs/x/prog_v1/prog_v1.ino"},
        {"D:\\Applis", "Robots\\Bras", PathRules::Windows, "D:\\Applis\\Robots\\Bras",
         "D:\\Applis\\Robots\\Bras\\Docs", "D:\\Applis\\Robots\\Bras\\Docs\\Robots\\Bras_v1",
         "D:\\Applis\\Robots\\Bras\\Docs\\Robots\\Bras_v1\\Bras_v1.ino"},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(std::string(c.applis) + " + " + c.name);
        const ProgramLayout l = programLayout(c.applis, c.name, c.rules);
        EXPECT_EQ(l.programFolder, c.program);
        EXPECT_EQ(l.docsFolder, c.docs);
        EXPECT_EQ(l.sketchFolder, c.sketchFolder);
        EXPECT_EQ(l.sketchFile, c.sketchFile);
    }
}

class MakeFolders : public ::testing::Test {
protected:
    std::string at(const char* relative) const { return dir.text() + "/" + relative; }
    test::TempFolder dir;
};

TEST_F(MakeFolders, MakesMissingParentsAndAcceptsAnExistingFolder) {
    makeFolders(at("a/b/c"));
    EXPECT_TRUE(fs::is_directory(at("a/b/c")));
    // Asking again for a folder that exists is not an error, so callers need not check first.
    EXPECT_NO_THROW(makeFolders(at("a/b/c")));
    EXPECT_NO_THROW(makeFolders(at("a")));
}

TEST_F(MakeFolders, RefusesWhatStopsEvenRoot) {
    // The stream is a temporary, closed at the end of this statement, so the file is on disk
    // before makeFolders meets it. Permissions would not stop root; a file in the way or a
    // 300-character name, past the usual limit of 255, does.
    std::ofstream(at("fichier")) << "x";
    EXPECT_THROW(makeFolders(at("fichier")), FileError) << "a file where the folder must go";
    EXPECT_THROW(makeFolders(at("fichier/sous")), FileError) << "a parent that is a file";
    EXPECT_THROW(makeFolders(at(std::string(300, 'n').c_str())), FileError) << "a too-long name";
}
