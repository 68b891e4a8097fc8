// Creating a program through the core, with real files and a real stand-in IDE: what
// is refused before anything is made, and what a late failure takes back.

#include "support/TestSupport.h"
#include "workspace/Creation.h"
#include "workspace/FileOps.h"
#include "workspace/KeepIdeConfig.h"
#include "workspace/Reopening.h"
#include "workspace/RunningIde.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTest>

#include <functional>
#include <string>

using namespace orvelin;
using test::TestWorld;

namespace {

const QByteArray kIdeConfig = "board_manager:\n"
                              "  additional_urls: []\n"
                              "directories:\n"
                              "  data: /home/u/.arduino15\n"
                              "  user: /home/u/Arduino\n"
                              "locale: fr\n";

std::string s(const QString& q) {
    return q.toStdString();
}

// A world with two board versions, an empty applications folder, the IDE's
// configuration, the stand-in IDE, and "gio" and "nemo" that record their calls.
class Creation : public ::testing::Test {
public:
    TestWorld world;
    QString applis, cartes, ideDir, ideFile, ide;

    void SetUp() override {
        cartes = world.makeDir("Cartes");
        world.makeDir("Cartes/Uno");
        world.makeDir("Cartes/ESP32_v3");
        applis = world.makeDir("Applis");
        ideDir = world.makeDir("ide");
        ideFile = world.makeFile("ide/arduino-cli.yaml", kIdeConfig);
        ide = world.useFakeIde(ideFile);
        world.addRecordingTool("gio");
        world.addRecordingTool("nemo");
    }

    CreationRequest request(const QString& name = "Test1") const {
        CreationRequest r;
        r.selection = "Uno";
        r.CartesPath = s(cartes);
        r.RepertApplis = s(applis);
        r.NomProg = s(name);
        r.YamlFile = s(ideFile);
        r.YamlPath = s(ideDir);
        r.YamlName = "arduino-cli.yaml";
        r.PathExe = s(ide);
        r.Datjour = "16/12/2026";
        r.iconFile = s(test::binDir() + "/Tovique.png");
        return r;
    }

    // The whole world but the tools' own call records.
    std::map<std::string, std::string> snapshot() const {
        return test::treeSnapshot(world.root(), {"fakebin"});
    }

    // A request that goes through: the program is made, the IDE's file is its copy,
    // and the stand-in IDE was started on the sketch folder.
    void expectCreated(const CreationRequest& r) {
        const CreationPlan plan = planCreation(r);
        ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
        const CreationOutcome outcome = applyCreation(plan);
        ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
        const QString p = applis + "/" + QString::fromStdString(r.NomProg);
        EXPECT_TRUE(QFile::exists(p + "/Docs/" + QString::fromStdString(r.NomProg) + "_v1/" +
                                  QString::fromStdString(r.NomProg) + "_v1.ino"));
        EXPECT_EQ(readFileBytes(toFsPath(s(ideFile))),
                  readFileBytes(toFsPath(s(p + "/arduino-cli.yaml"))));
        QList<test::FakeIdeRun> runs;
        for (int i = 0; i < 500 && runs.isEmpty(); ++i) {
            QTest::qWait(20);
            runs = world.ideRuns();
        }
        // Every start so far has ended: an earlier one would show beside this one.
        EXPECT_EQ(world.startsEnded("arduino-ide").toStdString(), "");
        runs = world.ideRuns();
        ASSERT_EQ(runs.size(), 1);
        EXPECT_EQ(runs[0].args,
                  QStringList{p + "/Docs/" + QString::fromStdString(r.NomProg) + "_v1"});
        // The stand-in ends at once; the next hand-over must not find it still running.
        for (int i = 0; i < 500 && isIdeRunning(r.PathExe); ++i)
            QTest::qWait(10);
        QFile::remove(world.path("ide-record"));
    }
};

struct Refusal {
    const char* cause;
    std::function<void(Creation&, CreationRequest&)> arrange;
    std::function<void(Creation&, CreationRequest&)> correct;
    std::function<std::string(const Creation&)> message;
};

const Refusal kRefusals[] = {
    {"configuration without directories",
     [](Creation& t, CreationRequest&) {
         t.world.makeFile("ide/arduino-cli.yaml", "board_manager:\n  additional_urls: []\n");
     },
     [](Creation& t, CreationRequest&) { t.world.makeFile("ide/arduino-cli.yaml", kIdeConfig); },
     [](const Creation& t) {
         return "Erreur : configuration de l'IDE inutilisable « " + s(t.ideFile) +
                " » : entrée « directories » absente de la configuration";
     }},
    {"configuration that is not YAML",
     [](Creation& t, CreationRequest&) {
         t.world.makeFile("ide/arduino-cli.yaml", "directories:\n  data: [a, b\n  user: c\n");
     },
     [](Creation& t, CreationRequest&) { t.world.makeFile("ide/arduino-cli.yaml", kIdeConfig); },
     [](const Creation& t) {
         return "Erreur : configuration de l'IDE inutilisable « " + s(t.ideFile) +
                " » : YAML invalide : « , » ou « ] » attendu (ligne 3, colonne 7)";
     }},
    {"executable moved away",
     [](Creation& t, CreationRequest& r) {
         r.PathExe = s(t.world.path("ide/arduino-ide.AppImage"));
     },
     [](Creation& t, CreationRequest& r) { r.PathExe = s(t.ide); },
     [](const Creation& t) {
         return "Erreur : exécutable de l'IDE « " + s(t.world.path("ide/arduino-ide.AppImage")) +
                " » : introuvable";
     }},
    {"executable is a folder", [](Creation& t, CreationRequest& r) { r.PathExe = s(t.ideDir); },
     [](Creation& t, CreationRequest& r) { r.PathExe = s(t.ide); },
     [](const Creation& t) {
         return "Erreur : exécutable de l'IDE « " + s(t.ideDir) + " » : c'est un dossier";
     }},
    {"executable without execute permission",
     [](Creation& t, CreationRequest&) {
         QFile::setPermissions(t.ide, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
     },
     [](Creation& t, CreationRequest&) {
         QFile::setPermissions(t.ide, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);
     },
     [](const Creation& t) {
         return "Erreur : exécutable de l'IDE « " + s(t.ide) + " » : n'est pas exécutable";
     }},
    {"bare name not on PATH",
     [](Creation&, CreationRequest& r) { r.PathExe = "arduino-ide-absent"; },
     // The world's own copy of the stand-in is on PATH under this name.
     [](Creation&, CreationRequest& r) { r.PathExe = "arduino-ide"; },
     [](const Creation&) {
         return std::string("Erreur : exécutable de l'IDE « arduino-ide-absent » : introuvable "
                            "dans les dossiers du PATH");
     }},
    {"program name going up", [](Creation&, CreationRequest& r) { r.NomProg = "../Evasion"; },
     [](Creation&, CreationRequest& r) { r.NomProg = "Evasion"; },
     [](const Creation&) {
         return std::string("Nom de programme invalide : dossier « .. » interdit");
     }},
    {"absolute program name",
     [](Creation& t, CreationRequest& r) { r.NomProg = s(t.world.path("Evasion")); },
     [](Creation&, CreationRequest& r) { r.NomProg = "Evasion"; },
     [](const Creation&) { return std::string("Nom de programme invalide : chemin absolu"); }},
    {"program name with a trailing separator",
     [](Creation&, CreationRequest& r) { r.NomProg = "Sous/Prog/"; },
     [](Creation&, CreationRequest& r) { r.NomProg = "Sous/Prog"; },
     [](const Creation&) {
         return std::string("Nom de programme invalide : séparateur doublé ou en fin de nom");
     }},
    {"new board version going up",
     [](Creation&, CreationRequest& r) {
         r.selection = "AUTRE CARTE";
         r.typedBoardName = "../Evasion";
     },
     [](Creation&, CreationRequest& r) { r.typedBoardName = "Evasion"; },
     [](const Creation&) {
         return std::string("Nom de version de carte invalide : dossier « .. » interdit");
     }},
    {"IDE configuration folder gone",
     [](Creation& t, CreationRequest& r) { r.YamlPath = s(t.world.path("ide-absent")); },
     [](Creation& t, CreationRequest& r) { r.YamlPath = s(t.ideDir); },
     [](const Creation& t) {
         return "Erreur : le dossier de la configuration de l'IDE « " +
                s(t.world.path("ide-absent")) + " » n'existe pas";
     }},
    {"IDE configuration read-only",
     [](Creation& t, CreationRequest&) {
         QFile::setPermissions(t.ideFile, QFileDevice::ReadOwner | QFileDevice::ReadGroup);
     },
     [](Creation& t, CreationRequest&) {
         QFile::setPermissions(t.ideFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                              QFileDevice::ReadGroup);
     },
     [](const Creation& t) {
         return "Erreur : la configuration de l'IDE « " + s(t.ideFile) + " » est en lecture seule";
     }},
};

class CreationRefusal : public Creation, public ::testing::WithParamInterface<Refusal> {};

TEST_P(CreationRefusal, ChangesNothingThenGoesThroughOnceCorrected) {
    const Refusal& c = GetParam();
    CreationRequest r = request();
    c.arrange(*this, r);
    const auto before = snapshot();

    const CreationPlan plan = planCreation(r);

    EXPECT_EQ(plan.ErrMsg, c.message(*this));
    EXPECT_FALSE(plan.CreaCarte);
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    EXPECT_TRUE(world.ideRuns().isEmpty());

    // The corrected request's start must then be the only one recorded.
    c.correct(*this, r);
    expectCreated(r);
}

INSTANTIATE_TEST_SUITE_P(Causes, CreationRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return test::caseName(info.param.cause); });

TEST_F(Creation, MessagesOfTheEmptySettingsStillWin) {
    CreationRequest r = request();
    r.PathExe = s(world.path("ide/absent"));
    r.NomProg = "../x";
    r.RepertApplis.clear();
    EXPECT_EQ(planCreation(r).ErrMsg, "Erreur : saisir le chemin du répertoire des applications");
    r.NomProg.clear();
    EXPECT_EQ(planCreation(r).ErrMsg, "Erreur : saisir un nom de programme");
}

TEST_F(Creation, ShortNameMessageWinsOverItsForm) {
    CreationRequest r = request();
    r.NomProg = "../";
    EXPECT_EQ(planCreation(r).ErrMsg, "Le nom du programme doit avoir plus de 3 caractères");
}

struct LateFailure {
    const char* cause;
    const char* name;
    const char* newBoard; // "" for the existing "Uno"
    // Put in place between the plan and its application; returns what to remove to
    // correct it ("" when the cause cannot be corrected by a removal).
    std::function<QString(Creation&)> obstacle;
    bool retry;
};

const LateFailure kLateFailures[] = {
    {"a file standing where the program folder must be made", "Test1", "Nouvelle",
     [](Creation& t) { return t.world.makeFile("Applis/Test1", "x"); }, true},
    {"a file standing where a parent folder must be made", "Sous/Test1", "Famille/Nouvelle",
     [](Creation& t) {
         // The board family existed before: only the version made by this run goes.
         t.world.makeFile("Cartes/Famille/lisez-moi.txt", "notes");
         return t.world.makeFile("Applis/Sous", "x");
     },
     true},
    {"a name longer than the file system allows for the sketch", nullptr, "Nouvelle",
     [](Creation&) { return QString(); }, false},
    {"a folder in place of the configuration copy", "Test1", "",
     // The program folder, made by someone else meanwhile, is not this run's to remove.
     [](Creation& t) {
         t.world.makeDir("Applis/Test1/arduino-cli.yaml");
         return t.world.path("Applis/Test1");
     },
     true},
    {"a folder in place of the IDE's configuration", "Test1", "Nouvelle",
     [](Creation& t) {
         QFile::remove(t.ideFile);
         return t.world.makeDir("ide/arduino-cli.yaml");
     },
     false},
};

class CreationLateFailure : public Creation, public ::testing::WithParamInterface<LateFailure> {};

TEST_P(CreationLateFailure, LeavesTheTreeAsItWas) {
    const LateFailure& c = GetParam();
    CreationRequest r = request(c.name ? QString::fromUtf8(c.name) : QString(250, 'L'));
    if (*c.newBoard) {
        r.selection = "AUTRE CARTE";
        r.typedBoardName = c.newBoard;
    }
    const CreationPlan plan = planCreation(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    const QString obstacle = c.obstacle(*this);
    const auto before = snapshot();

    const CreationOutcome outcome = applyCreation(plan);

    EXPECT_EQ(outcome.result, CreationOutcome::Result::Undone);
    EXPECT_TRUE(outcome.message.starts_with("Erreur : ")) << outcome.message;
    EXPECT_TRUE(outcome.message.ends_with(" ; création annulée")) << outcome.message;
    EXPECT_TRUE(outcome.left.empty());
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    EXPECT_TRUE(world.ideRuns().isEmpty());

    if (c.retry) {
        // Corrected, the same choices go through at once: the new board version's name
        // is free again. That start must then be the only one recorded.
        QFileInfo(obstacle).isDir() ? QDir(obstacle).removeRecursively() : QFile::remove(obstacle);
        expectCreated(r);
    } else {
        EXPECT_EQ(world.startedOnlyAtBarrier("arduino-ide").toStdString(), "");
    }
}

INSTANTIATE_TEST_SUITE_P(Causes, CreationLateFailure, ::testing::ValuesIn(kLateFailures),
                         [](const auto& info) { return test::caseName(info.param.cause); });

// A write cut short part-way (a file-size limit stops root too): the icon's copy fails
// after the folders and the sketch were made.
TEST_F(Creation, WriteCutShortIsUndone) {
    const CreationRequest r = request();
    const CreationPlan plan = planCreation(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    const auto before = snapshot();
    CreationOutcome outcome;
    {
        test::FileSizeLimit limit(1000);
        outcome = applyCreation(plan);
    }
    EXPECT_EQ(outcome.result, CreationOutcome::Result::Undone) << outcome.message;
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    // The start of the retry must be the only one recorded.
    expectCreated(r);
}

// The first publication keeps the configuration the user had before the tool, once;
// publications of programs whose copies hold what the IDE's file holds add nothing.
TEST_F(Creation, KeepsTheEarlierConfigurationOnceBesideTheIdesFile) {
    world.addRecordingTool("xdg-open");
    const auto backups = [&] {
        return QDir(ideDir).entryList({"arduino-cli.yaml.sauvegarde-*"}, QDir::AllEntries);
    };
    expectCreated(request("Test1"));
    const QStringList first = backups();
    ASSERT_EQ(first.size(), 1);
    EXPECT_EQ(readFileBytes(toFsPath(s(ideDir + "/" + first[0]))), kIdeConfig.toStdString());
    EXPECT_TRUE(QRegularExpression("^arduino-cli\\.yaml\\.sauvegarde-20\\d{6}-\\d{6}$")
                    .match(first[0])
                    .hasMatch())
        << s(first[0]);

    expectCreated(request("Test2"));
    const QString test1 = applis + "/Test1";
    const ReopenOutcome reopened =
        reopenProgram({s(test1 + "/arduino-cli.yaml"), s(ideDir), s(test1 + "/Docs"), s(test1),
                       s(applis), s(cartes), s(ide)});
    ASSERT_TRUE(reopened.done) << reopened.message;
    expectCreated(request("Test3"));

    EXPECT_EQ(backups(), first);
    EXPECT_EQ(readFileBytes(toFsPath(s(ideDir + "/arduino-cli.yaml"))),
              readFileBytes(toFsPath(s(applis + "/Test3/arduino-cli.yaml"))));
}

} // namespace
