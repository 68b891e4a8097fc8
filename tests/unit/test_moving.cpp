// Moving an existing program to another board version through the core, with real
// files and the stand-in IDE: the rewrite of its copy, the backup beside it, the IDE
// started on the newest sketch, refusals that change nothing, late failures taken back.

#include "support/TestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Moving.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <string>

using namespace orvelin;
using test::TestWorld;

namespace {

std::string s(const QString& q) {
    return q.toStdString();
}

// The program's copy as a user may have left it: keys out of order, a quoted number.
QByteArray copyOn(const QString& data, const QString& user) {
    return "locale: fr\n"
           "directories:\n"
           "  user: " +
           user.toUtf8() + "\n  data: " + data.toUtf8() +
           "\n"
           "daemon:\n"
           "  port: \"50051\"\n";
}

// The same copy as the rewrite writes it.
QByteArray rewrittenOn(const QString& data, const QString& user) {
    return "daemon:\n"
           "  port: '50051'\n"
           "directories:\n"
           "  data: " +
           data.toUtf8() + "\n  user: " + user.toUtf8() +
           "\n"
           "locale: fr\n";
}

// Board versions V1 and V2; the program Prog1 on V1 with sketches v1 and v3 (v10 and
// v2x are not sketch folders: no sketch in one, not a number in the other); the IDE's
// file is Prog1's copy, as its last publication left it.
class Moving : public ::testing::Test {
public:
    TestWorld world;
    QString applis, cartes, ideDir, ideFile, ide, prog, copy;

    void SetUp() override {
        cartes = world.makeDir("Cartes");
        world.makeDir("Cartes/V1");
        world.makeDir("Cartes/V2");
        applis = world.makeDir("Applis");
        prog = world.makeDir("Applis/Prog1");
        world.makeFile("Applis/Prog1/Docs/Prog1_v1/Prog1_v1.ino", "//v1");
        world.makeFile("Applis/Prog1/Docs/Prog1_v3/Prog1_v3.ino", "//v3");
        world.makeFile("Applis/Prog1/Docs/Prog1_v10/notes.txt", "pas de croquis");
        world.makeFile("Applis/Prog1/Docs/Prog1_v2x/Prog1_v2x.ino", "//v2x");
        copy = world.makeFile("Applis/Prog1/arduino-cli.yaml", copyOn(cartes + "/V1", prog));
        ideDir = world.makeDir("ide");
        ideFile = world.makeFile("ide/arduino-cli.yaml", copyOn(cartes + "/V1", prog));
        ide = world.useFakeIde(ideFile);
        world.addRecordingTool("xdg-open");
    }

    CreationRequest request(const QString& selection = "V2") const {
        CreationRequest r;
        r.selection = s(selection);
        r.CartesPath = s(cartes);
        r.RepertApplis = s(applis);
        r.NomProg = "Prog1";
        r.YamlFile = s(ideFile);
        r.YamlPath = s(ideDir);
        r.YamlName = "arduino-cli.yaml";
        r.PathExe = s(ide);
        r.Datjour = "16/12/2026";
        return r;
    }

    QByteArray bytes(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

    QStringList backups() const {
        return QDir(prog).entryList({"arduino-cli.yaml.sauvegarde-*"}, QDir::AllEntries);
    }

    std::map<std::string, std::string> snapshot() const {
        return test::treeSnapshot(world.root(), {"fakebin"});
    }

    // The plan holds, and applying it hands the program over.
    void move(const CreationRequest& r) {
        const MovePlan plan = planMove(r);
        ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
        const CreationOutcome outcome = applyMove(plan);
        ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
    }

    // The IDE was started once, on folder, and that start is the only one recorded.
    void expectStartedOnceOn(const QString& folder) {
        EXPECT_EQ(world.startedOnceOn(folder).toStdString(), "");
    }
};

TEST_F(Moving, ExistingProgramFolderIsTold) {
    CreationRequest r = request();
    EXPECT_TRUE(programFolderExists(r));
    r.NomProg = "Prog2";
    EXPECT_FALSE(programFolderExists(r));
    world.makeFile("Applis/Prog2", "un fichier");
    EXPECT_TRUE(programFolderExists(r));
    r.NomProg.clear();
    EXPECT_FALSE(programFolderExists(r)); // the applications folder itself is no program
}

TEST_F(Moving, ToAnotherVersionRewritesTheCopyAndKeepsItsEarlierBytes) {
    test::StreamCapture out(1);
    move(request("V2"));

    EXPECT_EQ(bytes(copy), rewrittenOn(cartes + "/V2", prog));
    EXPECT_EQ(bytes(ideFile), rewrittenOn(cartes + "/V2", prog));
    const QStringList kept = backups();
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(bytes(prog + "/" + kept[0]), copyOn(cartes + "/V1", prog));
    // The IDE's file was this program's copy: nothing else was kept beside it.
    EXPECT_EQ(QDir(ideDir).entryList(QDir::Files), QStringList{"arduino-cli.yaml"});
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
    const QString trace = out.text();
    EXPECT_TRUE(trace.contains("Programme " + prog + " passé de la version de carte " + cartes +
                               "/V1 à " + cartes + "/V2\n"))
        << s(trace);
}

TEST_F(Moving, TheSameVersionPublishesTheCopyAsItIs) {
    move(request("V1"));

    EXPECT_EQ(bytes(copy), copyOn(cartes + "/V1", prog));
    EXPECT_EQ(bytes(ideFile), copyOn(cartes + "/V1", prog));
    EXPECT_TRUE(backups().isEmpty());
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
}

TEST_F(Moving, ToANewVersionMakesItsFolder) {
    CreationRequest r = request("AUTRE CARTE");
    r.typedBoardName = "V 3";
    const MovePlan plan = planMove(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    EXPECT_TRUE(plan.CreaCarte);
    EXPECT_EQ(plan.NomCarte, "V3");
    ASSERT_EQ(applyMove(plan).result, CreationOutcome::Result::Started);
    EXPECT_TRUE(QFileInfo(cartes + "/V3").isDir());
    EXPECT_EQ(bytes(copy), rewrittenOn(cartes + "/V3", prog));
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
}

// The IDE's file holds changes made to this program in the IDE: they come into the copy
// first, and the move starts from them. Both earlier states stay beside the copy: the
// copy before the IDE's changes came in, and the program's state before the move.
TEST_F(Moving, TheIdesChangesToThisProgramAreMovedWithIt) {
    const QByteArray before = copyOn(cartes + "/V1", prog);
    const QByteArray changed = QByteArray(before).replace("locale: fr", "locale: en");
    world.makeFile("ide/arduino-cli.yaml", changed);

    move(request("V2"));

    EXPECT_EQ(bytes(copy), rewrittenOn(cartes + "/V2", prog).replace("locale: fr", "locale: en"));
    QList<QByteArray> kept;
    for (const QString& name : backups())
        kept.append(bytes(prog + "/" + name));
    ASSERT_EQ(kept.size(), 2);
    EXPECT_TRUE(kept.contains(before));
    EXPECT_TRUE(kept.contains(changed));
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
}

TEST_F(Moving, TheEarlierBytesAreKeptOnce) {
    world.makeFile("Applis/Prog1/arduino-cli.yaml.sauvegarde-20260101-120000",
                   copyOn(cartes + "/V1", prog));
    move(request("V2"));
    EXPECT_EQ(backups(), QStringList{"arduino-cli.yaml.sauvegarde-20260101-120000"});
    expectStartedOnceOn(prog + "/Docs/Prog1_v3");
}

TEST_F(Moving, WithoutASketchDocsIsShown) {
    QDir(prog + "/Docs").removeRecursively();
    world.makeDir("Applis/Prog1/Docs/Schemas");
    move(request("V2"));
    EXPECT_EQ(world.startsEnded("xdg-open").toStdString(), "");
    EXPECT_EQ(world.callsOf("xdg-open"), QList<QStringList>{{prog + "/Docs"}});
    EXPECT_EQ(world.startedOnlyAtBarrier("arduino-ide").toStdString(), "");
}

struct MoveRefusal {
    const char* cause;
    std::function<void(Moving&, CreationRequest&)> arrange;
    std::function<std::string(const Moving&)> message;
};

const MoveRefusal kMoveRefusals[] = {
    {"no configuration copy", [](Moving& t, CreationRequest&) { QFile::remove(t.copy); },
     [](const Moving& t) {
         return "Erreur : pas de copie de configuration « " + s(t.copy) +
                " » dans ce programme, répondre Oui pour l'ouvrir";
     }},
    {"a folder in place of the copy",
     [](Moving& t, CreationRequest&) {
         QFile::remove(t.copy);
         t.world.makeDir("Applis/Prog1/arduino-cli.yaml");
     },
     [](const Moving& t) {
         return "Erreur : la configuration du programme « " + s(t.copy) + " » n'est pas un fichier";
     }},
    {"a copy without directories",
     [](Moving& t, CreationRequest&) {
         t.world.makeFile("Applis/Prog1/arduino-cli.yaml", "locale: fr\n");
     },
     [](const Moving& t) {
         return "Erreur : configuration du programme inutilisable « " + s(t.copy) +
                " » : entrée « directories » absente de la configuration";
     }},
    {"a file in place of the program folder",
     [](Moving& t, CreationRequest& r) {
         t.world.makeFile("Applis/Prog2", "x");
         r.NomProg = "Prog2";
     },
     [](const Moving& t) {
         return "Erreur : pas de copie de configuration « " + s(t.applis) +
                "/Prog2/arduino-cli.yaml » dans ce programme, répondre Oui pour l'ouvrir";
     }},
    {"executable moved away",
     [](Moving& t, CreationRequest& r) { r.PathExe = s(t.world.path("ide/absent")); },
     [](const Moving& t) {
         return "Erreur : exécutable de l'IDE « " + s(t.world.path("ide/absent")) +
                " » : introuvable";
     }},
    {"the IDE's configuration unusable",
     [](Moving& t, CreationRequest&) { t.world.makeFile("ide/arduino-cli.yaml", "locale: fr\n"); },
     [](const Moving& t) {
         return "Erreur : configuration de l'IDE inutilisable « " + s(t.ideFile) +
                " » : entrée « directories » absente de la configuration";
     }},
    {"an existing new version",
     [](Moving&, CreationRequest& r) {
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
         QFile::remove(t.copy);
         r.NomProg.clear();
     },
     [](const Moving&) { return std::string("Erreur : saisir un nom de programme"); }},
};

class MoveRefused : public Moving, public ::testing::WithParamInterface<MoveRefusal> {};

TEST_P(MoveRefused, ChangesNothing) {
    const MoveRefusal& c = GetParam();
    CreationRequest r = request();
    c.arrange(*this, r);
    const auto before = snapshot();

    const MovePlan plan = planMove(r);

    EXPECT_EQ(plan.ErrMsg, c.message(*this));
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    EXPECT_EQ(world.startedOnlyAtBarrier("arduino-ide").toStdString(), "");
}

INSTANTIATE_TEST_SUITE_P(Causes, MoveRefused, ::testing::ValuesIn(kMoveRefusals),
                         [](const auto& info) { return test::caseName(info.param.cause); });

TEST_F(Moving, AReadOnlyCopyIsRefused) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    QFile::setPermissions(copy, QFileDevice::ReadOwner);
    EXPECT_EQ(planMove(request()).ErrMsg,
              "Erreur : la configuration du programme « " + s(copy) + " » est en lecture seule");
}

// Something put in the way between the plan and its application: the publication fails
// after the copy was rewritten and backed up, and a new version's folder made.
TEST_F(Moving, ALateFailureIsTakenBack) {
    CreationRequest r = request("AUTRE CARTE");
    r.typedBoardName = "V3";
    const MovePlan plan = planMove(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    QFile::remove(ideFile);
    ASSERT_TRUE(QDir(ideDir).removeRecursively());
    world.makeFile("ide", "un fichier à la place du dossier");
    const auto before = snapshot();

    const CreationOutcome outcome = applyMove(plan);

    EXPECT_EQ(outcome.result, CreationOutcome::Result::Undone);
    EXPECT_EQ(outcome.message, "Erreur : publication impossible : le dossier « " + s(ideDir) +
                                   " » n'existe pas ; changement de version annulé");
    EXPECT_TRUE(outcome.left.empty());
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    EXPECT_EQ(world.startedOnlyAtBarrier("arduino-ide").toStdString(), "");
}

TEST(NewestSketchFolder, HighestNumberHoldingItsSketch) {
    TestWorld world;
    const struct {
        const char* description;
        QStringList files; // under Docs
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
        const QString docs = world.makeDir(QString("case%1/Docs").arg(++n));
        for (const QString& file : c.files)
            world.makeFile(QString("case%1/Docs/").arg(n) + file, "//");
        const std::string expected = *c.expected ? s(docs) + "/" + c.expected : "";
        EXPECT_EQ(newestSketchFolder(s(docs), c.name), expected) << c.description;
    }
    EXPECT_EQ(newestSketchFolder(s(world.path("absent/Docs")), "P"), "");
}

TEST(CurrentBoardVersion, TellsWhereTheCopyPoints) {
    TestWorld world;
    const QString cartes = world.makeDir("Cartes");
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
        const QString copyFile = world.path("copie.yaml");
        QFile::remove(copyFile);
        if (c.copy)
            world.makeFile("copie.yaml", QString(c.copy).replace("<C>", cartes).toUtf8());
        const std::string shown = QString(c.shown).replace("<C>", cartes).toStdString();
        EXPECT_EQ(currentBoardVersionText(s(copyFile), s(cartes)),
                  "Version de carte actuelle : " + shown)
            << c.description;
    }
}

} // namespace
