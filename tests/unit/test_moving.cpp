// Moving an existing program to another board version through the core, with real
// files and the stand-in IDE: the rewrite of its copy, the backup beside it, the IDE
// started on the newest sketch, refusals that change nothing, late failures taken back.

#include "support/ProgramsWorld.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Moving.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace orvelin;
using test::fileBytes;
using test::pathOf;

namespace {

// The program's copy as a user may have left it: keys out of order, a quoted number.
std::string copyOn(const std::string& data, const std::string& user) {
    // The rewrite changes three things in this text: the order of the top keys, the order of user
    // and data, and the quotes around 50051. A test can therefore tell from the bytes alone
    // whether the copy was rewritten or merely passed on.
    return "locale: fr\n"
           "directories:\n"
           "  user: " +
           user + "\n  data: " + data +
           "\n"
           "daemon:\n"
           "  port: \"50051\"\n";
}

// The same copy as the rewrite writes it.
std::string rewrittenOn(const std::string& data, const std::string& user) {
    // Keys come out in alphabetical order at both levels (daemon, directories, locale; data before
    // user), and the port goes from "50051" to '50051', so it stays a quoted string and does not
    // become a number. The comparisons are byte for byte, so a change in the rewrite's layout has
    // to be mirrored here.
    return "daemon:\n"
           "  port: '50051'\n"
           "directories:\n"
           "  data: " +
           data + "\n  user: " + user +
           "\n"
           "locale: fr\n";
}

// Board versions V1 and V2; the program Prog1 on V1 with sketches v1 and v3 (v10 and
// v2x are not sketch folders: no sketch in one, not a number in the other); the IDE's
// file is Prog1's copy, as its last publication left it.
class Moving : public test::ProgramsWorld {
public:
    // Full paths of the program folder and of the arduino-cli.yaml inside it, filled in by SetUp.
    std::string prog, copy;

    // prog comes first because both configurations name it as their user folder. The text given to
    // build and the text written to copy must be the same bytes, V1 and prog included: the tests
    // that count backups rely on the IDE's file holding nothing that the copy lacks.
    void SetUp() override {
        prog = world.text("Applis/Prog1");
        build({"V1", "V2"}, copyOn(world.text("Cartes/V1"), prog));
        world.makeFile("Applis/Prog1/Docs/Prog1_v1/Prog1_v1.ino", "//v1");
        world.makeFile("Applis/Prog1/Docs/Prog1_v3/Prog1_v3.ino", "//v3");
        world.makeFile("Applis/Prog1/Docs/Prog1_v10/notes.txt", "pas de croquis");
        world.makeFile("Applis/Prog1/Docs/Prog1_v2x/Prog1_v2x.ino", "//v2x");
        copy = world.makeFile("Applis/Prog1/arduino-cli.yaml", copyOn(cartes + "/V1", prog));
    }

    // The default selection is V2 while the program sits on V1, so a request without arguments is
    // a real change of version.
    CreationRequest request(const std::string& selection = "V2") const {
        return ProgramsWorld::request("Prog1", selection);
    }

    // Gives bare file names, not paths: to read a backup, a caller has to put prog and a slash in
    // front.
    std::vector<std::string> backups() const {
        return test::namesIn(pathOf(prog), "arduino-cli.yaml.sauvegarde-");
    }

    // The IDE was started once, on folder, and that start is the only one recorded.
    void expectStartedOnceOn(const std::string& folder) {
        // startedOnceOn answers with a text that is empty when all is as expected, so a failing
        // check prints what went wrong.
        EXPECT_EQ(world.startedOnceOn(folder), "");
    }
};

TEST_F(Moving, ExistingProgramFolderIsTold) {
    // One request is reused and only its program name changes, so each answer depends on the name
    // alone.
    CreationRequest r = request();
    EXPECT_TRUE(programFolderExists(r));
    r.NomProg = "Prog2";
    EXPECT_FALSE(programFolderExists(r));
    // A plain file under the program's name counts as existing too, although no program could be
    // opened there. The move itself refuses that case later, with its own message.
    world.makeFile("Applis/Prog2", "un fichier");
    EXPECT_TRUE(programFolderExists(r));
    r.NomProg.clear();
    EXPECT_FALSE(programFolderExists(r)); // the applications folder itself is no program
}

TEST_F(Moving, ToAnotherVersionRewritesTheCopyAndKeepsItsEarlierBytes) {
    // The capture has to be in place before the move, or the trace line checked at the end would
    // be missed.
    test::OutputCapture out(1);
    move(request("V2"));

    // The copy and the IDE's file must end up with identical bytes, so what the IDE reads is what
    // the program keeps.
    EXPECT_EQ(fileBytes(pathOf(copy)), rewrittenOn(cartes + "/V2", prog));
    EXPECT_EQ(fileBytes(pathOf(ideFile)), rewrittenOn(cartes + "/V2", prog));
    const std::vector<std::string> kept = backups();
    // An assertion that stops the test, because the next line reads kept[0].
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(fileBytes(pathOf(prog + "/" + kept[0])), copyOn(cartes + "/V1", prog));
    // The IDE's file was this program's copy: nothing else was kept beside it.
    EXPECT_EQ(test::namesIn(pathOf(ideDir)), std::vector<std::string>{"arduino-cli.yaml"});
    // Prog1_v3 wins over Prog1_v1 by its number. Prog1_v10 would win if the number alone counted,
    // but it holds no sketch file.
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
    const std::string trace = out.text();
    // The trace names both versions by full path, the old one first, and ends with a line break.
    EXPECT_NE(trace.find("Programme " + prog + " passé de la version de carte " + cartes +
                         "/V1 à " + cartes + "/V2\n"),
              std::string::npos)
        << trace;
}

TEST_F(Moving, TheSameVersionPublishesTheCopyAsItIs) {
    // Prog1 is already on V1, so there is nothing to rewrite: user stays before data and the port
    // keeps its double quotes in both files. No bytes are replaced, hence no backup, yet the
    // sketch is still opened.
    move(request("V1"));

    EXPECT_EQ(fileBytes(pathOf(copy)), copyOn(cartes + "/V1", prog));
    EXPECT_EQ(fileBytes(pathOf(ideFile)), copyOn(cartes + "/V1", prog));
    EXPECT_TRUE(backups().empty());
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
}

TEST_F(Moving, ToANewVersionMakesItsFolder) {
    // With this selection the version's name is taken from typedBoardName and not from the list.
    CreationRequest r = request("AUTRE CARTE");
    r.typedBoardName = "V 3";
    const MovePlan plan = planMove(r);
    // Planning and applying are called separately here so that the plan's fields can be read in
    // between. Stopping on a refused plan keeps applyMove from being given one.
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    EXPECT_TRUE(plan.CreaCarte);
    // The space typed in "V 3" is dropped, and the folder, the copy and the IDE's file all use V3.
    EXPECT_EQ(plan.NomCarte, "V3");
    ASSERT_EQ(applyMove(plan).result, CreationOutcome::Result::Started);
    EXPECT_TRUE(std::filesystem::is_directory(pathOf(cartes + "/V3")));
    EXPECT_EQ(fileBytes(pathOf(copy)), rewrittenOn(cartes + "/V3", prog));
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
}

// The IDE's file holds changes made to this program in the IDE: they come into the copy
// first, and the move starts from them. Both earlier states stay beside the copy: the
// copy before the IDE's changes came in, and the program's state before the move.
TEST_F(Moving, TheIdesChangesToThisProgramAreMovedWithIt) {
    // The two texts differ in locale alone. The changed one still has prog as its user folder,
    // which ties the IDE's file to this program.
    const std::string before = copyOn(cartes + "/V1", prog);
    const std::string changed = test::replaced(before, "locale: fr", "locale: en");
    world.makeFile("ide/arduino-cli.yaml", changed);

    move(request("V2"));

    // The expected text combines both sources: data points to V2 because of the move, and locale
    // is en because of the change made in the IDE. A move that started from the old copy would
    // give fr here.
    EXPECT_EQ(fileBytes(pathOf(copy)),
              test::replaced(rewrittenOn(cartes + "/V2", prog), "locale: fr", "locale: en"));
    // Backup names carry the time they were made, so the test gathers their contents and looks for
    // each state without relying on names or order.
    std::vector<std::string> kept;
    for (const std::string& name : backups())
        kept.push_back(fileBytes(pathOf(prog + "/" + name)));
    ASSERT_EQ(kept.size(), 2u);
    EXPECT_NE(std::find(kept.begin(), kept.end(), before), kept.end());
    EXPECT_NE(std::find(kept.begin(), kept.end(), changed), kept.end());
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
}

TEST_F(Moving, TheEarlierBytesAreKeptOnce) {
    // This file stands for a backup from an earlier run and holds exactly the bytes the move is
    // about to replace. Since they are already kept, the list of backups must stay at this one
    // name.
    world.makeFile("Applis/Prog1/arduino-cli.yaml.sauvegarde-20260101-120000",
                   copyOn(cartes + "/V1", prog));
    move(request("V2"));
    EXPECT_EQ(backups(), std::vector<std::string>{"arduino-cli.yaml.sauvegarde-20260101-120000"});
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
}

TEST_F(Moving, WithoutASketchDocsIsShown) {
    // Removes the sketches laid down by SetUp, then puts back a Docs folder whose sole content is
    // not a sketch folder.
    std::filesystem::remove_all(pathOf(prog + "/Docs"));
    world.makeDir("Applis/Prog1/Docs/Schemas");
    move(request("V2"));
    // Checked before the recorded calls are read, so that the file manager's start has finished by
    // then.
    EXPECT_EQ(world.startsEnded("xdg-open"), "");
    EXPECT_EQ(world.callsOf("xdg-open"), std::vector<std::vector<std::string>>{{prog + "/Docs"}});
    // Showing the folder takes the place of opening a sketch: the IDE must not be started as well.
    EXPECT_EQ(world.startedOnlyAtBarrier("arduino-ide"), "");
}

// One way to make a move refused. cause also names the generated test, arrange spoils the files or
// the request, and message is a function because most texts contain paths known once the fixture
// has been set up.
struct MoveRefusal {
    const char* cause;
    std::function<void(Moving&, CreationRequest&)> arrange;
    std::function<std::string(const Moving&)> message;
};

// Each row starts from the state left by SetUp and a request to move Prog1 to V2, which would
// succeed without the row's arrange step.
const MoveRefusal kMoveRefusals[] = {
    {"no configuration copy",
     [](Moving& t, CreationRequest&) { std::filesystem::remove(pathOf(t.copy)); },
     [](const Moving& t) {
         return "Erreur : pas de copie de configuration « " + t.copy +
                " » dans ce programme, répondre Oui pour l'ouvrir";
     }},
    {"a folder in place of the copy",
     [](Moving& t, CreationRequest&) {
         // The file has to go first, as a folder cannot be made at a path a file occupies.
         std::filesystem::remove(pathOf(t.copy));
         t.world.makeDir("Applis/Prog1/arduino-cli.yaml");
     },
     [](const Moving& t) {
         return "Erreur : la configuration du programme « " + t.copy + " » n'est pas un fichier";
     }},
    {"a copy without directories",
     [](Moving& t, CreationRequest&) {
         // Readable YAML, but with no directories entry there is no place to read or set the data
         // folder.
         t.world.makeFile("Applis/Prog1/arduino-cli.yaml", "locale: fr\n");
     },
     [](const Moving& t) {
         return "Erreur : configuration du programme inutilisable « " + t.copy +
                " » : entrée « directories » absente de la configuration";
     }},
    {"a file in place of the program folder",
     [](Moving& t, CreationRequest& r) {
         // The refusal is the one for a missing copy, since no arduino-cli.yaml can be found below
         // a plain file.
         t.world.makeFile("Applis/Prog2", "x");
         r.NomProg = "Prog2";
     },
     [](const Moving& t) {
         return "Erreur : pas de copie de configuration « " + t.applis +
                "/Prog2/arduino-cli.yaml » dans ce programme, répondre Oui pour l'ouvrir";
     }},
    {"executable moved away",
     [](Moving& t, CreationRequest& r) { r.PathExe = t.world.text("ide/absent"); },
     [](const Moving& t) {
         return "Erreur : exécutable de l'IDE « " + t.world.text("ide/absent") + " » : introuvable";
     }},
    {"the IDE's configuration unusable",
     [](Moving& t, CreationRequest&) { t.world.makeFile("ide/arduino-cli.yaml", "locale: fr\n"); },
     [](const Moving& t) {
         // The IDE's file is examined at planning time even though the program's own copy is
         // sound.
         return "Erreur : configuration de l'IDE inutilisable « " + t.ideFile +
                " » : entrée « directories » absente de la configuration";
     }},
    {"an existing new version",
     [](Moving&, CreationRequest& r) {
         // V2 was made by SetUp, so asking for it as a new version must be refused rather than
         // taken as a move to it.
         r.selection = "AUTRE CARTE";
         r.typedBoardName = "V2";
     },
     [](const Moving&) { return std::string("La version de carte V2 existe déjà !"); }},
    {"a new version going up",
     [](Moving&, CreationRequest& r) {
         r.selection = "AUTRE CARTE";
         r.typedBoardName = "../Evasion";
     },
     [](const Moving&) {
         return std::string("Nom de version de carte invalide : dossier « .. » interdit");
     }},
    {"the name being set still wins",
     [](Moving& t, CreationRequest& r) {
         // Two faults at once, no copy and no name. The expected text fixes the order of the
         // checks: the missing name is reported first.
         std::filesystem::remove(pathOf(t.copy));
         r.NomProg.clear();
     },
     [](const Moving&) { return std::string("Erreur : saisir un nom de programme"); }},
};

class MoveRefused : public Moving, public ::testing::WithParamInterface<MoveRefusal> {};

TEST_P(MoveRefused, ChangesNothing) {
    const MoveRefusal& c = GetParam();
    CreationRequest r = request();
    c.arrange(*this, r);
    // Taken after arrange, so the comparison covers what planMove does and not the spoiling
    // itself.
    const auto before = snapshot();

    const MovePlan plan = planMove(r);

    EXPECT_EQ(plan.ErrMsg, c.message(*this));
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    EXPECT_EQ(world.startedOnlyAtBarrier("arduino-ide"), "");
}

// The causes contain spaces and apostrophes, which googletest does not accept in a test name, so
// caseName turns them into valid ones.
INSTANTIATE_TEST_SUITE_P(Causes, MoveRefused, ::testing::ValuesIn(kMoveRefusals),
                         [](const auto& info) { return test::caseName(info.param.cause); });

TEST_F(Moving, AReadOnlyCopyIsRefused) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    // Replaces all of the file's permission bits, leaving the owner read access alone. The refusal
    // has to come from the plan, before any write is tried.
    std::filesystem::permissions(pathOf(copy), std::filesystem::perms::owner_read);
    EXPECT_EQ(planMove(request()).ErrMsg,
              "Erreur : la configuration du programme « " + copy + " » est en lecture seule");
}

// Something put in the way between the plan and its application: the publication fails
// after the copy was rewritten and backed up, and a new version's folder made.
TEST_F(Moving, ALateFailureIsTakenBack) {
    CreationRequest r = request("AUTRE CARTE");
    r.typedBoardName = "V3";
    const MovePlan plan = planMove(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    // The count proves that a folder really was there to remove. It must be gone before a file can
    // take its name.
    ASSERT_GT(std::filesystem::remove_all(pathOf(ideDir)), 0u);
    world.makeFile("ide", "un fichier à la place du dossier");
    // This state already includes the obstacle. Being equal to it afterwards means that the V3
    // folder, the rewritten copy and its backup have all disappeared again.
    const auto before = snapshot();

    const CreationOutcome outcome = applyMove(plan);

    EXPECT_EQ(outcome.result, CreationOutcome::Result::Undone);
    // The message gives the cause first and then says that the change of version was cancelled.
    EXPECT_EQ(outcome.message, "Erreur : publication impossible : le dossier « " + ideDir +
                                   " » n'existe pas ; changement de version annulé");
    // An empty list means that the undoing reports nothing it had to leave behind.
    EXPECT_TRUE(outcome.left.empty());
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    EXPECT_EQ(world.startedOnlyAtBarrier("arduino-ide"), "");
}

TEST(NewestSketchFolder, HighestNumberHoldingItsSketch) {
    test::World world;
    // Compared as text, P_v9 would come after P_v10; by value, 10 wins. In the second case P_v4
    // holds P_v1.ino, which does not count because the sketch must bear its folder's name. For the
    // nested name Sous/P, the search takes place in Docs/Sous.
    const struct {
        const char* description;
        std::vector<std::string> files; // under Docs
        const char* name;
        const char* expected; // under Docs; "" for none
    } cases[] = {
        {"highest number by value",
         {"P_v2/P_v2.ino", "P_v10/P_v10.ino", "P_v9/P_v9.ino"},
         "P",
         "P_v10"},
        {"a folder without its sketch is passed over",
         {"P_v1/P_v1.ino", "P_v4/P_v1.ino", "P_v5/autre.ino"},
         "P",
         "P_v1"},
        {"only digits after _v", {"P_v1/P_v1.ino", "P_v2b/P_v2b.ino", "P_v/P_v.ino"}, "P", "P_v1"},
        {"another program's folders", {"PP_v7/PP_v7.ino", "P_v3/P_v3.ino"}, "P", "P_v3"},
        {"a nested name", {"Sous/P_v1/P_v1.ino", "Sous/P_v2/P_v2.ino"}, "Sous/P", "Sous/P_v2"},
        {"no sketch at all", {"Schemas/plan.pdf"}, "P", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        // Every case gets its own folder (case1/Docs, case2/Docs and so on), so sketches from one
        // cannot be found by the next.
        const std::string folder = "case" + std::to_string(++n) + "/Docs";
        const std::string docs = world.makeDir(folder);
        for (const std::string& file : c.files)
            world.makeFile(folder + "/" + file, "//");
        // "No sketch" must stay an empty text; joining it to docs would give a path ending in a
        // slash.
        const std::string expected = *c.expected ? docs + "/" + c.expected : "";
        EXPECT_EQ(newestSketchFolder(docs, c.name), expected) << c.description;
    }
    // A Docs folder that does not exist gives the same empty answer as one without sketches.
    EXPECT_EQ(newestSketchFolder(world.text("absent/Docs"), "P"), "");
}

TEST(CurrentBoardVersion, TellsWhereTheCopyPoints) {
    test::World world;
    const std::string cartes = world.makeDir("Cartes");
    // A path below the board-versions folder is shown relative to it, with extra separators
    // dropped: <C>//V1/ gives V1. A path elsewhere, or the folder itself, is shown whole. A copy
    // that cannot be used still yields a text with its reason.
    const struct {
        const char* description;
        const char* copy; // nullptr: no copy; <C> stands for the board-versions folder
        const char* shown;
    } cases[] = {
        {"a listed version", "directories:\n  data: <C>/V1\n  user: /u\n", "V1"},
        {"a nested version", "directories:\n  data: <C>/avr/1.8.6\n  user: /u\n", "avr/1.8.6"},
        {"a version written with a trailing separator", "directories:\n  data: <C>//V1/\n", "V1"},
        {"a path outside", "directories:\n  data: /opt/arduino15\n  user: /u\n", "/opt/arduino15"},
        {"the board-versions folder itself", "directories:\n  data: <C>\n", "<C>"},
        {"no data", "directories:\n  user: /u\n", "aucune (pas de dossier data dans la copie)"},
        {"no copy", nullptr, "aucune (pas de copie de configuration)"},
        {"not YAML", "directories: [a\n",
         "illisible (YAML invalide : « , » ou « ] » attendu (ligne 2, colonne 1))"},
        {"no directories", "locale: fr\n",
         "illisible (entrée « directories » absente de la configuration)"},
    };
    for (const auto& c : cases) {
        const std::string copyFile = world.text("copie.yaml");
        // All cases share one file name, so the previous case's file is removed first; otherwise
        // the case without a copy would read it.
        std::filesystem::remove(pathOf(copyFile));
        if (c.copy)
            world.makeFile("copie.yaml", test::replaced(c.copy, "<C>", cartes));
        // The expected text needs the same replacement, since the case of the folder itself shows
        // its full path.
        const std::string shown = test::replaced(c.shown, "<C>", cartes);
        EXPECT_EQ(currentBoardVersionText(copyFile, cartes), "Version de carte actuelle : " + shown)
            << c.description;
    }
}

} // namespace
