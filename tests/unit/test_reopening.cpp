// Reopening a program through the core: only a usable configuration is published,
// repaired when the program's folder has moved; a recording "xdg-open" stands for the
// file manager.

#include "support/ProgramsWorld.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

using namespace orvelin;
using test::fileBytes;
using test::pathOf;
namespace fs = std::filesystem;

namespace {

using test::bytesAt;

bool contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// Each test starts from a program folder that has Docs but no arduino-cli.yaml. A test that needs
// the copy writes it, calls reopenProgram(request()) and compares the files byte for byte.
class Reopen : public test::ProgramsWorld {
protected:
    std::string prog;

    void SetUp() override {
        // The IDE's file already is this program's: nothing else gets kept or backed up.
        build({"avr_1.8.6"}, "placeholder\n");
        prog = world.makeDir("Applis/Blink");
        // Blink_v1 sits one level below Docs, so showing Docs itself can be told apart from
        // showing a folder inside it.
        world.makeDir("Applis/Blink/Docs/Blink_v1");
    }

    // Both files get the same bytes, so that the IDE's file counts as this program's own. A test
    // that must see the publishing happen has to change the IDE's file afterwards, or an untouched
    // file would pass for a published one.
    void writeCopy(const std::string& bytes) {
        world.makeFile("Applis/Blink/arduino-cli.yaml", bytes);
        world.makeFile("ide/arduino-cli.yaml", bytes);
    }

    ReopenRequest request() const { return reopenRequest(prog); }

    // The folders the file manager was asked to show, once it was started (5 s at most)
    // and has ended.
    std::vector<std::string> opened() const {
        // When the time runs out the loop simply ends; the list then stays empty and the caller's
        // comparison fails instead of hanging.
        for (int i = 0; i < 250 && world.callsOf("xdg-open").empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(world.startsEnded("xdg-open"), "");
        // The arguments of all calls are joined into one list, so comparing it with a single
        // folder also fails on a second start or an extra argument.
        std::vector<std::string> all;
        for (const auto& call : world.callsOf("xdg-open"))
            all.insert(all.end(), call.begin(), call.end());
        return all;
    }
};

TEST_F(Reopen, APlainCopyIsPublishedAsItIs) {
    // A comment and an odd layout stay: nothing needs setting.
    const std::string copy = "# mes réglages\ndirectories:\n    user: " + prog +
                             "\n    data: " + cartes + "/avr_1.8.6\nlocale:   fr\n";
    writeCopy(copy);
    world.makeFile("ide/arduino-cli.yaml", "directories: {data: /x, user: /y}\n");
    fs::remove(pathOf(ideDir + "/arduino-cli.yaml"));

    test::OutputCapture out(1);
    const ReopenOutcome outcome = reopenProgram(request());

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(bytesAt(ideFile), copy);
    EXPECT_EQ(bytesAt(prog + "/arduino-cli.yaml"), copy);
    // "remis sur" occurs in both repair messages, the one for user and the one for data, so one
    // search rules out both.
    EXPECT_FALSE(contains(out.text(), "remis sur")) << out.text();
    EXPECT_EQ(opened(), std::vector<std::string>{prog + "/Docs"});
}

// done and published are separate answers: a failure to show the folder comes after the
// configuration is written and does not undo it. A caller must not read done == false as "nothing
// changed".
TEST_F(Reopen, AFolderThatCannotBeShownLeavesTheCopyPublishedAndSaysSo) {
    const std::string copy =
        "directories:\n  data: " + cartes + "/avr_1.8.6\n  user: " + prog + "\n";
    writeCopy(copy);
    // The IDE's file now differs from the copy, so finding the copy's bytes there at the end
    // proves that it was published.
    world.makeFile("ide/arduino-cli.yaml", "directories: {data: /x, user: /y}\n");
    // No file manager anywhere on PATH.
    world.setVariable("PATH", world.makeDir("vide"));

    test::OutputCapture out(1);
    const ReopenOutcome outcome = reopenProgram(request());

    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.published);
    EXPECT_TRUE(outcome.message.starts_with("Erreur : ")) << outcome.message;
    EXPECT_EQ(bytesAt(ideFile), copy);
}

TEST_F(Reopen, AMovedProgramGetsItsFolderBackAsUser) {
    // The applications folder was renamed since: user and data name folders that are gone.
    writeCopy("board_manager:\n  additional_urls: []\n"
              "directories:\n  data: /ancien/Cartes/avr_1.8.6\n  user: /ancien/Applis/Blink\n"
              "daemon:\n  port: \"50051\"\n");
    // A repaired configuration is written anew, not patched in place: the keys come out in
    // alphabetical order, so daemon moves ahead of directories, and "50051" becomes '50051', still
    // quoted and so still a string. The last part of the old data path, avr_1.8.6, is what leads
    // to the folder of that name under cartes.
    const std::string expected = "board_manager:\n  additional_urls: []\ndaemon:\n  port: '50051'\n"
                                 "directories:\n  data: " +
                                 cartes + "/avr_1.8.6\n  user: " + prog + "\n";

    test::OutputCapture out(1);
    const ReopenOutcome outcome = reopenProgram(request());

    ASSERT_TRUE(outcome.done) << outcome.message;
    // The repair goes into the program's own copy as well as the IDE's file, so the next reopening
    // finds nothing left to set.
    EXPECT_EQ(bytesAt(prog + "/arduino-cli.yaml"), expected);
    EXPECT_EQ(bytesAt(ideFile), expected);
    const std::string trace = out.text();
    EXPECT_TRUE(contains(trace, "user de " + prog +
                                    "/arduino-cli.yaml remis sur le dossier du "
                                    "programme : " +
                                    prog + "\n"))
        << trace;
    EXPECT_TRUE(contains(trace, "data de " + prog +
                                    "/arduino-cli.yaml remis sur la version de "
                                    "carte : " +
                                    cartes + "/avr_1.8.6\n"))
        << trace;
}

// Data needs both conditions to be replaced. In the first case cartes has an avr_1.8.6 too, but
// the folder named still exists; in the second the folder is gone, but cartes holds no esp32_3.0.
TEST_F(Reopen, DataIsLeftAloneUnlessItsFolderIsGoneAndAnotherIsThere) {
    const struct {
        const char* what;
        std::string data;
    } cases[] = {
        {"a folder that is still there", world.makeDir("Ailleurs/avr_1.8.6")},
        {"gone, and no board version of that name", "/ancien/Cartes/esp32_3.0"},
    };
    for (const auto& c : cases) {
        const std::string copy = "directories:\n  data: " + c.data + "\n  user: " + prog + "\n";
        writeCopy(copy);
        const ReopenOutcome outcome = reopenProgram(request());
        ASSERT_TRUE(outcome.done) << c.what << ": " << outcome.message;
        EXPECT_EQ(bytesAt(ideFile), copy) << c.what;
    }
}

// The user value differs from prog as text in two ways, the link and the final slash, yet leads to
// the same folder. Comparing the strings would take it for a move and rewrite the file.
TEST_F(Reopen, AUserNamingTheProgramAnotherWayIsNoMove) {
    // Through a link to the applications folder: the same folder.
    fs::create_symlink(pathOf(applis), world.at("Lien"));
    const std::string copy =
        "directories:\n  data: /x\n  user: " + world.text("Lien/Blink/") + "\n";
    writeCopy(copy);
    ASSERT_TRUE(reopenProgram(request()).done);
    EXPECT_EQ(bytesAt(ideFile), copy);
}

TEST_F(Reopen, AnUnusableCopyIsRefusedAndNothingPublished) {
    // The position in the second case counts from 1: in "directories: /x" the key and its colon
    // fill columns 1 to 12, the space is 13, and the value at fault starts at 14.
    const struct {
        const char* what;
        std::string copy;
        std::string reason;
    } cases[] = {
        {"no directories", "board_manager:\n  additional_urls: []\n",
         "entrée « directories » absente de la configuration"},
        {"directories not a mapping", "directories: /x\n",
         "l'entrée « directories » n'est pas un dictionnaire (ligne 1, colonne 14)"},
        {"not YAML", "directories:\n  data: [x\n", "YAML invalide"},
        {"not UTF-8", "directories:\n  data: \xff\n", "UTF-8"},
    };
    for (const auto& c : cases) {
        world.makeFile("Applis/Blink/arduino-cli.yaml", c.copy);
        world.makeFile("ide/arduino-cli.yaml", "directories:\n  data: /a\n  user: /b\n");
        // Taken after both files are written, and over the whole tree, so a backup or temporary
        // file left behind by a refusal would show as well as a changed configuration.
        const auto before = test::treeSnapshot(world.root());

        const ReopenOutcome outcome = reopenProgram(request());

        EXPECT_FALSE(outcome.done) << c.what;
        const std::string start =
            "Erreur : configuration du programme inutilisable « " + prog + "/arduino-cli.yaml » : ";
        EXPECT_TRUE(outcome.message.starts_with(start)) << c.what << ": " << outcome.message;
        EXPECT_NE(outcome.message.find(c.reason), std::string::npos)
            << c.what << ": " << outcome.message;
        const auto after = test::treeSnapshot(world.root());
        EXPECT_EQ(before, after) << c.what << "\n" << test::snapshotDifference(before, after);
    }
    // Placed after the loop, so that one check covers the four refusals: none of them may show a
    // folder.
    EXPECT_EQ(world.startedOnlyAtBarrier("xdg-open"), "");
}

TEST_F(Reopen, WithoutDocsTheProgramFolderIsShown) {
    writeCopy("directories:\n  data: /x\n  user: " + prog + "\n");
    // A count above zero proves that Docs was there to remove; without it a wrong path would leave
    // Docs in place and the test would fail further on for a less clear reason.
    ASSERT_GT(fs::remove_all(pathOf(prog + "/Docs")), 0u);
    const ReopenOutcome outcome = reopenProgram(request());
    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(outcome.opened, prog);
    EXPECT_EQ(opened(), std::vector<std::string>{prog});
}

// A missing copy is not an error, unlike an unusable one: the reopening succeeds, shows the
// program's folder and publishes nothing.
TEST_F(Reopen, WithoutACopyTheFolderIsShownAndTheIdeLeftAlone) {
    const auto before = snapshot();
    const ReopenOutcome outcome = reopenProgram(request());
    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(outcome.opened, prog);
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
}

} // namespace
