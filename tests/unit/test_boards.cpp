// Listing the board-version folders.

#include "support/CoreSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/program/Boards.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

// Cartes is not made by the fixture: a test that needs it calls dir() first, and the error test
// relies on its absence. Expected lists are built from readdirOrder() because the order of a
// directory listing differs between file systems.
class BoardsTest : public ::testing::Test {
protected:
    std::string root() const { return tmp_.text(); }
    std::string cartes() const { return root() + "/Cartes"; }
    fs::path at(const std::string& name) const { return test::pathOf(cartes() + "/" + name); }
    // Missing parents are made too, so the first call also creates Cartes, and an empty name
    // creates Cartes alone.
    void dir(const std::string& name) const { fs::create_directories(at(name)); }
    // The stream does not create folders, so dir() has to come before this.
    void file(const std::string& name) const { std::ofstream(at(name)) << "x"; }

    // The names (UTF-8) in the order the system's own listing gives them (readdir on
    // Linux, FindNextFile on Windows), "." and ".." left out.
    std::vector<std::string> readdirOrder() const {
        std::vector<std::string> names;
        std::error_code ec;
        // With the error code, a folder that cannot be opened gives an empty list instead of an
        // exception.
        for (const auto& e : fs::directory_iterator(test::pathOf(cartes()), ec))
            names.push_back(test::textOf(e.path().filename()));
        return names;
    }

    test::TempFolder tmp_;
};

TEST_F(BoardsTest, TwoFoldersAndAFileGiveTheFoldersThenAutreCarte) {
    dir("esp32 3.0.1");
    dir("avr 1.8.6");
    file("notes.txt");
    std::vector<std::string> expected;
    for (const std::string& n : readdirOrder())
        if (n != "notes.txt")
            expected.push_back(n);
    EXPECT_EQ(listBoardVersions(cartes()), expected);
    // The entry for a new version comes after the folders, whatever order they are listed in.
    expected.emplace_back("AUTRE CARTE");
    EXPECT_EQ(boardChoices(cartes()), expected);
}

TEST_F(BoardsTest, EmptyFolderOffersOnlyAutreCarte) {
    dir("");
    EXPECT_TRUE(listBoardVersions(cartes()).empty());
    EXPECT_EQ(boardChoices(cartes()), std::vector<std::string>{"AUTRE CARTE"});
}

TEST_F(BoardsTest, KeepsTheSystemListingOrderWithoutSorting) {
    // Enough names that the directory's own order is unlikely to be the sorted one.
    for (int i = 0; i < 40; ++i)
        dir("v" + std::to_string(i * 7919 % 1000));
    // 7919 and 1000 share no factor, so the forty names are all different: i = 0, 1, 2 give v0,
    // v919, v838. The size check below would expose a duplicate or a failed listing before the
    // orders are compared.
    const std::vector<std::string> order = readdirOrder();
    ASSERT_EQ(order.size(), 40u);
    EXPECT_EQ(listBoardVersions(cartes()), order);
}

TEST_F(BoardsTest, LinksCountByWhatTheyLeadTo) {
    ORVELIN_NEEDS_LINKS();
    dir("réelle");
    fs::create_directories(test::pathOf(root() + "/ailleurs/Ancienne"));
    std::ofstream(test::pathOf(root() + "/ailleurs/fichier")) << "x";
    // A link to a folder is listed under the link's own name, not as "Ancienne". The link to a
    // file and the one whose target is never made must both be left out.
    fs::create_directory_symlink(test::pathOf(root() + "/ailleurs/Ancienne"),
                                 at("lien vers dossier"));
    fs::create_symlink(test::pathOf(root() + "/ailleurs/fichier"), at("lien vers fichier"));
    fs::create_symlink(test::pathOf(root() + "/nulle part"), at("lien cassé"));
    dir("AUTRE CARTE");

    std::vector<std::string> expected;
    for (const std::string& n : readdirOrder())
        if (n == "réelle" || n == "lien vers dossier" || n == "AUTRE CARTE")
            expected.push_back(n);
    // Guards the comparison: if the system gave back a name spelled with other bytes, such as
    // another form of the accent, the filter above would drop it silently.
    ASSERT_EQ(expected.size(), 3u);
    EXPECT_EQ(listBoardVersions(cartes()), expected);
    // A folder named like the entry for a new version is offered like any other.
    const std::vector<std::string> choices = boardChoices(cartes());
    // One is the real folder, the other the entry added at the end.
    EXPECT_EQ(std::count(choices.begin(), choices.end(), "AUTRE CARTE"), 2);
    EXPECT_EQ(choices.back(), "AUTRE CARTE");
}

TEST_F(BoardsTest, FolderWithTrailingSeparatorListsTheSame) {
    dir("a");
    EXPECT_EQ(listBoardVersions(cartes() + "/"), std::vector<std::string>{"a"});
}

TEST_F(BoardsTest, UnlistableFolderThrowsAFrenchFileError) {
    // Cartes itself is never made here.
    std::ofstream(test::pathOf(root() + "/unfichier")) << "x";
    struct Case {
        std::string path;
        std::string reason;
    };
    // An empty path, a folder that does not exist and a plain file each need their own reason in
    // the message.
    const Case cases[] = {
        {"", "aucun répertoire indiqué"},
        {cartes(), "dossier introuvable"},
        {root() + "/unfichier", "ce n'est pas un dossier"},
    };
    for (const Case& c : cases) {
        try {
            boardChoices(c.path);
            // Reached only when the call returned normally. An exception of another type is not
            // caught below and fails the test as well.
            ADD_FAILURE() << "no error for «" << c.path << "»";
        } catch (const FileError& e) {
            const std::string what = e.what();
            // Searching for parts leaves the rest of the wording free, while the path must still
            // appear quoted in the system's own form.
            EXPECT_NE(
                what.find("répertoire des versions de cartes « " + test::systemForm(c.path) + " »"),
                std::string::npos)
                << what;
            EXPECT_NE(what.find(c.reason), std::string::npos) << what;
        }
    }
}

TEST_F(BoardsTest, UnreadableFolderThrows) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    dir("a");
    fs::permissions(test::pathOf(cartes()), fs::perms::none);
    EXPECT_THROW(listBoardVersions(cartes()), FileError);
    // Gives the rights back (755) so that the folder can be read and emptied again. The check
    // above is an EXPECT, so this line runs even when that check fails.
    fs::permissions(test::pathOf(cartes()), fs::perms::owner_all | fs::perms::group_read |
                                                fs::perms::group_exec | fs::perms::others_read |
                                                fs::perms::others_exec);
}

} // namespace
