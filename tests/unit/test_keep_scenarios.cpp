// Whole creations and reopenings over IDE files that a program does not own, or owns:
// the new or reopened program gets the board it was given, no other program's copy
// moves, and every earlier version of every replaced file is still on disk with its
// bytes. Real files, the stand-in IDE, a recording file manager.

#include "support/TestSupport.h"
#include "workspace/change/Keep.h"
#include "workspace/operations/Creation.h"
#include "workspace/files/FileOps.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/operations/Reopening.h"
#include "workspace/platform/RunningIde.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTest>

#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>

using namespace orvelin;
using test::TestWorld;
namespace fs = std::filesystem;

namespace {

std::string s(const QString& q) {
    return q.toStdString();
}

const QByteArray kPreference = "network:\n  proxy: http://proxy:3128\n";
// A comment in the IDE's file: the rewrite drops it, so a copy holding it is the IDE's
// old bytes written over the copy, not what the plan wrote.
const QByteArray kComment = "# réglages du 1er décembre\n";

class Scenario : public ::testing::Test {
public:
    TestWorld world;
    QString applis, cartes, ideDir, ideFile, ide;

    void SetUp() override {
        cartes = world.makeDir("Cartes");
        world.makeDir("Cartes/V1");
        world.makeDir("Cartes/V2");
        applis = world.makeDir("Applis");
        ideDir = world.makeDir("ide");
        ideFile = ideDir + "/arduino-cli.yaml";
        ide = world.useFakeIde(ideFile);
        world.addRecordingTool("gio");
        world.addRecordingTool("nemo");
        world.addRecordingTool("xdg-open");
    }

    // A configuration on board version `board` for the program folder Applis/<program>.
    QByteArray config(const QString& board, const QString& program,
                      const QByteArray& more = {}) const {
        return "directories:\n  data: " + (cartes + "/" + board).toUtf8() +
               "\n  user: " + (applis + "/" + program).toUtf8() + "\n" + more;
    }

    // A program folder with its copy and Docs.
    void program(const QString& name, const QByteArray& copy) {
        world.makeDir("Applis/" + name + "/Docs");
        world.makeFile("Applis/" + name + "/arduino-cli.yaml", copy);
    }

    QByteArray bytes(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

    // The board version a configuration names, as a folder of Cartes.
    std::string boardOf(const QString& file) const {
        const auto data = readConfigDirectories(s(bytes(file))).data;
        const std::string prefix = s(cartes) + "/";
        return data && data->starts_with(prefix) ? data->substr(prefix.size()) : "<other>";
    }

    // Every regular file of the world but the tools' and the icon's, with its bytes.
    std::map<QString, QByteArray> files() const {
        std::map<QString, QByteArray> all;
        QDirIterator it(world.root(), QDir::Files | QDir::Hidden | QDir::System,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            const QString relative = QDir(world.root()).relativeFilePath(path);
            if (relative.startsWith("fakebin/") || relative.startsWith("home/") ||
                relative == "ide-record" || it.fileInfo().isSymLink())
                continue;
            all[relative] = bytes(path);
        }
        return all;
    }

    CreationOutcome create(const QString& name, const QString& board, std::string* refusal) {
        CreationRequest r;
        r.selection = s(board);
        r.CartesPath = s(cartes);
        r.RepertApplis = s(applis);
        r.NomProg = s(name);
        r.YamlFile = s(ideFile);
        r.YamlPath = s(ideDir);
        r.YamlName = "arduino-cli.yaml";
        r.PathExe = s(ide);
        r.Datjour = "16/12/2026";
        r.iconFile = s(test::binDir() + "/Tovique.png");
        const CreationPlan plan = planCreation(r);
        if (!plan.holds()) {
            *refusal = plan.ErrMsg;
            return {};
        }
        const CreationOutcome outcome = applyCreation(plan);
        // The stand-in IDE ends at once; wait for its record.
        for (int i = 0; i < 500 && world.ideRuns().isEmpty(); ++i)
            QTest::qWait(20);
        EXPECT_EQ(world.startsEnded("arduino-ide").toStdString(), "");
        return outcome;
    }

    ReopenOutcome reopen(const QString& name) {
        const QString p = applis + "/" + name;
        return reopenProgram({s(p + "/arduino-cli.yaml"), s(ideDir), s(p + "/Docs"), s(p),
                              s(applis), s(cartes), s(ide)});
    }
};

struct Case {
    const char* what;
    std::function<void(Scenario&)> arrange;
    bool creates;          // "Valider" on program/board, else "Oui" on program
    const char* program;   // the program made or reopened
    const char* board;     // creation: the board version chosen
    const char* expected;  // board version then in its copy and the IDE's file; nullptr:
                           // refused, with a message naming where the IDE's file leads
    const char* leadsTo;   // refused: that place, relative to the world
    const char* mayChange; // the one other file that may change ("" for none)
    const char* notInCopy; // a text the program's copy must not hold ("" for none)
};

// Folders at the names of the IDE file's backups for the next seconds: the run takes
// far less, so its backup finds its first name taken.
void takeBackupNames(Scenario& t) {
    const std::time_t now = std::time(nullptr);
    for (int i = 0; i < 30; ++i) {
        const std::time_t when = now + i;
        std::tm local{};
        localtime_r(&when, &local);
        t.world.makeDir("ide/" + QString::fromStdString(backupName("arduino-cli.yaml", local)));
    }
}

const Case kCases[] = {
    {"a program made again under its old name gets the board it is made on",
     [](Scenario& t) {
         // Blink made on V1, then renamed: the IDE's file still names Applis/Blink.
         t.program("Blink_ancien", t.config("V1", "Blink"));
         t.world.makeFile("ide/arduino-cli.yaml", kComment + t.config("V1", "Blink", kPreference));
     },
     true, "Blink", "V2", "V2", nullptr, "", "# réglages"},
    {"a program made again on the same board is the configuration its plan wrote",
     [](Scenario& t) {
         t.program("Blink_ancien", t.config("V1", "Blink"));
         t.world.makeFile("ide/arduino-cli.yaml", kComment + t.config("V1", "Blink", kPreference));
     },
     true, "Blink", "V1", "V1", nullptr, "", "# réglages"},
    {"Oui keeps a copy edited by hand",
     [](Scenario& t) {
         t.program("ProgA", t.config("V2", "ProgA"));
         t.world.makeFile("ide/arduino-cli.yaml", t.config("V1", "ProgA", kPreference));
     },
     false, "ProgA", nullptr, "V2", nullptr, "", ""},
    {"a sketchbook moved in the Preferences moves no program",
     [](Scenario& t) {
         t.program("ProgA", t.config("V1", "ProgA"));
         t.program("ProgB", t.config("V2", "ProgB"));
         t.world.makeFile("ide/arduino-cli.yaml", kComment + t.config("V1", "ProgB", kPreference));
     },
     true, "ProgC", "V1", "V1", nullptr, "", "# réglages"},
    {"an IDE file linked into a program refuses Valider",
     [](Scenario& t) {
         t.program("ProgA", t.config("V1", "ProgA"));
         QFile::link(t.applis + "/ProgA/arduino-cli.yaml", t.ideFile);
     },
     true, "ProgC", "V2", nullptr, "Applis/ProgA/arduino-cli.yaml", "", ""},
    {"an IDE file linked into a program refuses Oui",
     [](Scenario& t) {
         t.program("ProgA", t.config("V1", "ProgA"));
         t.program("ProgB", t.config("V2", "ProgB"));
         QFile::link(t.applis + "/ProgA/arduino-cli.yaml", t.ideFile);
     },
     false, "ProgB", nullptr, nullptr, "Applis/ProgA/arduino-cli.yaml", "", ""},
    {"an IDE file linked into a board version refuses Oui",
     [](Scenario& t) {
         t.program("ProgB", t.config("V2", "ProgB"));
         t.world.makeFile("Cartes/V1/arduino-cli.yaml", t.config("V1", "ProgA"));
         QFile::link(t.cartes + "/V1/arduino-cli.yaml", t.ideFile);
     },
     false, "ProgB", nullptr, nullptr, "Cartes/V1/arduino-cli.yaml", "", ""},
    {"the IDE's changes go into the program that owns them",
     [](Scenario& t) {
         t.program("ProgA", t.config("V1", "ProgA"));
         t.program("ProgB", t.config("V2", "ProgB"));
         t.world.makeFile("ide/arduino-cli.yaml", t.config("V1", "ProgA", kPreference));
     },
     false, "ProgB", nullptr, "V2", nullptr, "Applis/ProgA/arduino-cli.yaml", ""},
    {"a program's changes written into it while it is reopened",
     [](Scenario& t) {
         t.program("ProgA", t.config("V1", "ProgA"));
         t.world.makeFile("ide/arduino-cli.yaml", t.config("V1", "ProgA", kPreference));
     },
     false, "ProgA", nullptr, "V1", nullptr, "", ""},
    {"a backup name already taken in the same second",
     [](Scenario& t) {
         t.program("ProgB", t.config("V2", "ProgB"));
         t.world.makeFile("ide/arduino-cli.yaml",
                          "directories:\n  data: /home/u/.arduino15\n  user: /home/u/Arduino\n");
         takeBackupNames(t);
     },
     false, "ProgB", nullptr, "V2", nullptr, "", ""},
};

class KeepScenario : public Scenario, public ::testing::WithParamInterface<Case> {};

TEST_P(KeepScenario, GivesTheBoardAndLosesNothing) {
    const Case& c = GetParam();
    c.arrange(*this);
    const auto before = files();
    const auto beforeTree = test::treeSnapshot(world.root(), {"fakebin", "home"});
    const QString prog = applis + "/" + c.program;
    const QString copy = prog + "/arduino-cli.yaml";

    std::string refusal;
    if (c.creates) {
        const CreationOutcome outcome = create(c.program, c.board, &refusal);
        if (refusal.empty()) {
            ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
        }
    } else {
        const ReopenOutcome outcome = reopen(c.program);
        if (!outcome.done)
            refusal = outcome.message;
    }

    if (!c.expected) {
        EXPECT_EQ(refusal, "Erreur : le fichier de configuration de l'IDE « " + s(ideFile) +
                               " » mène à « " + s(world.path(c.leadsTo)) + " », dans le " +
                               (QString(c.leadsTo).startsWith("Applis")
                                    ? "répertoire des applications"
                                    : "répertoire des versions de cartes") +
                               " ; le publier remplacerait la configuration d'un programme : "
                               "choisir le vrai fichier de l'IDE");
        const auto after = test::treeSnapshot(world.root(), {"fakebin", "home"});
        EXPECT_EQ(beforeTree, after) << test::snapshotDifference(beforeTree, after);
        EXPECT_TRUE(world.ideRuns().isEmpty());
        return;
    }
    ASSERT_EQ(refusal, "");
    EXPECT_EQ(boardOf(copy), c.expected);
    EXPECT_EQ(boardOf(ideFile), c.expected);
    EXPECT_EQ(bytes(ideFile), bytes(copy));
    if (*c.notInCopy) {
        EXPECT_FALSE(bytes(copy).contains(c.notInCopy)) << bytes(copy).toStdString();
    }

    const auto after = files();
    for (const auto& [path, earlier] : before) {
        const bool mine =
            path == QDir(world.root()).relativeFilePath(copy) || path == "ide/arduino-cli.yaml";
        const auto now = after.find(path);
        const bool changed = now == after.end() || now->second != earlier;
        // Every other program's copy stays as it was, but the owner's.
        if (!mine && path != c.mayChange) {
            EXPECT_FALSE(changed) << s(path);
        }
        // Every earlier version of a replaced file is still somewhere, byte for byte.
        if (changed) {
            bool found = false;
            for (const auto& [other, content] : after)
                found = found || content == earlier;
            EXPECT_TRUE(found) << "lost: the earlier " << s(path) << "\n" << earlier.toStdString();
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, KeepScenario, ::testing::ValuesIn(kCases),
                         [](const auto& info) { return test::caseName(info.param.what); });

// The everyday case: a preference saved while on A, then "Oui" on B. A's copy takes
// it (its earlier bytes kept beside it), B is published; doing it again adds nothing.
TEST_F(Scenario, TheEverydayCaseStaysQuiet) {
    program("ProgA", config("V1", "ProgA"));
    program("ProgB", config("V2", "ProgB"));
    const QByteArray changed = config("V1", "ProgA", kPreference);
    world.makeFile("ide/arduino-cli.yaml", changed);

    ASSERT_TRUE(reopen("ProgB").done);
    EXPECT_EQ(bytes(applis + "/ProgA/arduino-cli.yaml"), changed);
    EXPECT_EQ(bytes(ideFile), config("V2", "ProgB"));
    EXPECT_TRUE(QDir(ideDir).entryList({"*.sauvegarde-*"}, QDir::AllEntries).isEmpty());
    const QStringList kept =
        QDir(applis + "/ProgA").entryList({"arduino-cli.yaml.sauvegarde-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(bytes(applis + "/ProgA/" + kept[0]), config("V1", "ProgA"));

    const auto once = files();
    ASSERT_TRUE(reopen("ProgB").done);
    ASSERT_TRUE(reopen("ProgB").done);
    EXPECT_EQ(files(), once);
}

// Publishing never widens bits: the IDE's private file stays private, the owner's copy
// written from it takes the narrower bits, each backup the bits of what it keeps.
TEST_F(Scenario, PermissionBitsNeverWiden) {
    const auto bits = [](const QString& file) {
        return fs::status(toFsPath(file.toStdString())).permissions();
    };
    const fs::perms privateBits = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms openBits = privateBits | fs::perms::group_read | fs::perms::others_read;
    program("ProgA", config("V1", "ProgA"));
    program("ProgB", config("V2", "ProgB"));
    fs::permissions(toFsPath(s(applis + "/ProgA/arduino-cli.yaml")), openBits);
    fs::permissions(toFsPath(s(applis + "/ProgB/arduino-cli.yaml")), openBits);
    world.makeFile("ide/arduino-cli.yaml", config("V1", "ProgA", kPreference));
    fs::permissions(toFsPath(s(ideFile)), privateBits);

    ASSERT_TRUE(reopen("ProgB").done);

    EXPECT_EQ(bits(ideFile), privateBits);
    EXPECT_EQ(bits(applis + "/ProgA/arduino-cli.yaml"), privateBits);
    const QStringList kept =
        QDir(applis + "/ProgA").entryList({"arduino-cli.yaml.sauvegarde-*"}, QDir::Files);
    ASSERT_EQ(kept.size(), 1);
    EXPECT_EQ(bits(applis + "/ProgA/" + kept[0]), openBits);
    EXPECT_EQ(bits(applis + "/ProgB/arduino-cli.yaml"), openBits);

    // A program made from the private file: its copy and the IDE's file stay private.
    std::string refusal;
    ASSERT_EQ(create("ProgC", "V2", &refusal).result, CreationOutcome::Result::Started) << refusal;
    EXPECT_EQ(bits(applis + "/ProgC/arduino-cli.yaml"), privateBits);
    EXPECT_EQ(bits(ideFile), privateBits);
}

} // namespace
