// Creating a program through the core, with real files and a real stand-in IDE: what
// is refused before anything is made, and what a late failure takes back.

#include "support/TestSupport.h"
#include "workspace/change/Keep.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Reopening.h"
#include "workspace/operations/Validation.h"
#include "workspace/platform/RunningIde.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <sys/mount.h>
#include <unistd.h>

using namespace orvelin;
using test::TestWorld;
namespace fs = std::filesystem;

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
        const QString name = QString::fromStdString(r.NomProg);
        const QString p = applis + "/" + name;
        // The sketch folder holds "<its own name>.ino", whose first line names it.
        const QString last = name.section('/', -1);
        const QString sketch = p + "/Docs/" + name + "_v1/" + last + "_v1.ino";
        ASSERT_TRUE(QFile::exists(sketch)) << s(sketch);
        EXPECT_TRUE(readFileBytes(toFsPath(s(sketch))).starts_with("//" + s(last) + "_v1.ino\n"));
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

class CreationRefusal : public Creation, public ::testing::WithParamInterface<Refusal> {
public:
    // newBoardResolved: the refusal comes after the board choice resolved to a new version.
    void refusedThenCreatedOnceCorrected(const Refusal& c, bool newBoardResolved = false);
};

TEST_P(CreationRefusal, ChangesNothingThenGoesThroughOnceCorrected) {
    refusedThenCreatedOnceCorrected(GetParam());
}

void CreationRefusal::refusedThenCreatedOnceCorrected(const Refusal& c, bool newBoardResolved) {
    CreationRequest r = request();
    c.arrange(*this, r);
    const auto before = snapshot();

    const CreationPlan plan = planCreation(r);

    EXPECT_EQ(plan.ErrMsg, c.message(*this));
    EXPECT_EQ(plan.CreaCarte, newBoardResolved);
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    EXPECT_TRUE(world.ideRuns().isEmpty());

    // The corrected request's start must then be the only one recorded.
    c.correct(*this, r);
    expectCreated(r);
}

INSTANTIATE_TEST_SUITE_P(Causes, CreationRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return test::caseName(info.param.cause); });

void setMode(const QString& path, fs::perms mode) {
    fs::permissions(toFsPath(s(path)), mode);
}

constexpr fs::perms kReadOnlyFolder = fs::perms::owner_read | fs::perms::owner_exec;
constexpr fs::perms kOwnFolder = fs::perms::owner_all;

// What the writes would meet and the plan must see first: folders that this process may
// not write in. The writes replace the IDE's file by renaming a new one over it, so its
// folder counts even when the file itself may be written.
const Refusal kPermissionRefusals[] = {
    {"read-only folder around the IDE's file",
     [](Creation& t, CreationRequest&) { setMode(t.ideDir, kReadOnlyFolder); },
     [](Creation& t, CreationRequest&) { setMode(t.ideDir, kOwnFolder); },
     [](const Creation& t) {
         return "Erreur : la configuration de l'IDE ne peut pas être remplacée dans son "
                "dossier « " +
                s(t.ideDir) + " » : accès refusé";
     }},
    {"read-only applications folder",
     [](Creation& t, CreationRequest&) { setMode(t.applis, kReadOnlyFolder); },
     [](Creation& t, CreationRequest&) { setMode(t.applis, kOwnFolder); },
     [](const Creation& t) {
         return "Erreur : impossible de créer le programme dans « " + s(t.applis) +
                " » : accès refusé";
     }},
    {"read-only board-versions folder and a new version",
     [](Creation& t, CreationRequest& r) {
         setMode(t.cartes, kReadOnlyFolder);
         r.selection = "AUTRE CARTE";
         r.typedBoardName = "Nouvelle";
     },
     [](Creation& t, CreationRequest&) { setMode(t.cartes, kOwnFolder); },
     [](const Creation& t) {
         return "Erreur : impossible de créer la version de carte dans « " + s(t.cartes) +
                " » : accès refusé";
     }},
};

class CreationRefusalByPermission : public CreationRefusal {};

TEST_P(CreationRefusalByPermission, ChangesNothingThenGoesThroughOnceCorrected) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    refusedThenCreatedOnceCorrected(
        GetParam(),
        GetParam().cause == std::string_view("read-only board-versions folder and a new version"));
}

INSTANTIATE_TEST_SUITE_P(Causes, CreationRefusalByPermission,
                         ::testing::ValuesIn(kPermissionRefusals),
                         [](const auto& info) { return test::caseName(info.param.cause); });

// Read-only file systems stop root too: each folder in turn is mounted again read-only
// on itself (a bind mount), which needs the right to mount.
class ReadOnlyMounts {
public:
    ~ReadOnlyMounts() {
        for (auto it = m_mounted.rbegin(); it != m_mounted.rend(); ++it)
            ::umount2(it->c_str(), MNT_DETACH);
    }
    // "" when mounted, else why not.
    std::string mount(const QString& folder) {
        const std::string path = QFile::encodeName(folder).toStdString();
        if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "bind mount refused: " + std::string(std::strerror(errno));
        m_mounted.push_back(path);
        if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return "read-only remount refused: " + std::string(std::strerror(errno));
        return {};
    }
    void unmount(const QString& folder) {
        const std::string path = QFile::encodeName(folder).toStdString();
        ASSERT_EQ(::umount2(path.c_str(), 0), 0) << std::strerror(errno);
        m_mounted.erase(std::find(m_mounted.begin(), m_mounted.end(), path));
    }

private:
    std::vector<std::string> m_mounted;
};

struct ReadOnlyCase {
    const char* cause;
    QString Creation::*folder;
    bool newBoard;
    std::function<std::string(const Creation&)> message;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"IDE's folder", &Creation::ideDir, false,
     [](const Creation& t) {
         return "Erreur : la configuration de l'IDE « " + s(t.ideFile) +
                " » ne peut pas être remplacée : système de fichiers en lecture seule";
     }},
    {"applications folder", &Creation::applis, false,
     [](const Creation& t) {
         return "Erreur : impossible de créer le programme dans « " + s(t.applis) +
                " » : système de fichiers en lecture seule";
     }},
    {"board-versions folder with a new version", &Creation::cartes, true,
     [](const Creation& t) {
         return "Erreur : impossible de créer la version de carte dans « " + s(t.cartes) +
                " » : système de fichiers en lecture seule";
     }},
};

class CreationOnReadOnlyFileSystem : public Creation,
                                     public ::testing::WithParamInterface<ReadOnlyCase> {
public:
    ReadOnlyMounts mounts;
};

TEST_P(CreationOnReadOnlyFileSystem, IsRefusedByThePlan) {
    const ReadOnlyCase& c = GetParam();
    const QString folder = this->*c.folder;
    if (const std::string why = mounts.mount(folder); !why.empty())
        GTEST_SKIP() << "this process may not mount (" << why << ")";
    CreationRequest r = request();
    if (c.newBoard) {
        r.selection = "AUTRE CARTE";
        r.typedBoardName = "Nouvelle";
    }
    const auto before = snapshot();
    EXPECT_EQ(planCreation(r).ErrMsg, c.message(*this));
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);

    mounts.unmount(folder);
    expectCreated(r);
}

INSTANTIATE_TEST_SUITE_P(Causes, CreationOnReadOnlyFileSystem, ::testing::ValuesIn(kReadOnlyCases),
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

// The IDE named by a bare name, as the settings may hold it: the check for a running IDE
// looks at the file found on PATH, the one a start would run, not at the working folder.
// While another window's change holds the lock, "Valider" and "Oui" wait for it, then
// say so and change nothing: a plan is never made from what another change is altering.
TEST_F(Creation, ValiderAndOuiWaitForAnotherWindowsChangeThenChangeNothing) {
    world.makeFile("Applis/Ancien/arduino-cli.yaml", kIdeConfig + "# Ancien\n");
    const QString old = applis + "/Ancien";
    const auto before = snapshot();
    const std::string busy = "Erreur : une autre fenêtre d'Orvelin est en train de modifier des "
                             "fichiers ; attendre qu'elle ait fini, puis recommencer";
    {
        test::LockHeldElsewhere other;
        ASSERT_TRUE(other.holds());
        EXPECT_EQ(validateProgram(request()).ErrMsg, busy);
        CreationRequest move = request("Ancien");
        EXPECT_EQ(validateProgram(move).ErrMsg, busy);
        const ReopenOutcome reopened =
            reopenProgram({s(old + "/arduino-cli.yaml"), s(ideDir), s(old + "/Docs"), s(old),
                           s(applis), s(cartes), s(ide)});
        EXPECT_FALSE(reopened.done);
        EXPECT_EQ(reopened.message, busy);
    }
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    // Once the other change is over, the same "Valider" goes through.
    const ValidationOutcome done = validateProgram(request());
    ASSERT_TRUE(done.holds()) << done.ErrMsg;
    EXPECT_EQ(done.outcome.result, CreationOutcome::Result::Started) << done.outcome.message;
    EXPECT_EQ(world.startedOnceOn(applis + "/Test1/Docs/Test1_v1").toStdString(), "");
}

TEST_F(Creation, RunningIdeNamedByABareNameIsSeen) {
    world.useFakeIde(ideFile, 60);
    QProcess running;
    running.start(ide, {"--deja-ouvert"});
    ASSERT_TRUE(running.waitForStarted());
    const auto stop = qScopeGuard([&] {
        running.kill();
        running.waitForFinished();
    });
    // Seen running by its full path, and its start recorded, before anything is asked.
    for (int i = 0; i < 250 && (!isIdeRunning(s(ide)) || world.ideRuns().isEmpty()); ++i)
        QTest::qWait(20);
    ASSERT_TRUE(isIdeRunning(s(ide)));
    ASSERT_EQ(world.ideRuns().size(), 1);

    world.makeFile("Applis/Ancien/arduino-cli.yaml", kIdeConfig + "# Ancien\n");
    const QString old = applis + "/Ancien";
    const auto before = snapshot();

    CreationRequest r = request();
    r.PathExe = "arduino-ide";
    EXPECT_EQ(planCreation(r).ErrMsg, std::string(kIdeRunningMessage));
    const ReopenOutcome reopened =
        reopenProgram({s(old + "/arduino-cli.yaml"), s(ideDir), s(old + "/Docs"), s(old), s(applis),
                       s(cartes), "arduino-ide"});
    EXPECT_FALSE(reopened.done);
    EXPECT_EQ(reopened.message, std::string(kIdeRunningMessage));

    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
}

// Names made to the file system's own limit for one component (asked of it here): the
// longest one that fits is made whole, one letter more is refused before anything is
// made. "_v1.ino" makes the sketch file's name the longest of them.
TEST_F(Creation, NamesUpToTheFileSystemsLimitAreMadeLongerOnesRefused) {
    const long limit = ::pathconf(QFile::encodeName(applis).constData(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    const auto fitting = [&](const QString& letter) {
        const int bytes = letter.toUtf8().size();
        const long room = limit - 7; // "_v1.ino"
        return QString(letter).repeated(int(room / bytes)) +
               QString("a").repeated(int(room % bytes));
    };
    const QString ascii = QString("L").repeated(230);
    const QString accented = fitting(QString::fromUtf8("é"));
    ASSERT_EQ((accented + "_v1.ino").toUtf8().size(), limit);
    expectCreated(request(ascii));
    expectCreated(request(accented));

    const QString tooLong = accented + QString::fromUtf8("é");
    const auto before = snapshot();
    const CreationPlan plan = planCreation(request(tooLong));
    EXPECT_EQ(plan.ErrMsg, "Erreur : nom trop long pour le système de fichiers : « " + s(tooLong) +
                               "_v1.ino » (" + std::to_string(limit + 2) + " octets, au plus " +
                               std::to_string(limit) + ")");
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);

    // A new board version's name too.
    CreationRequest r = request();
    r.selection = "AUTRE CARTE";
    r.typedBoardName = s(QString("B").repeated(int(limit + 1)));
    EXPECT_EQ(planCreation(r).ErrMsg, "Erreur : nom trop long pour le système de fichiers : « " +
                                          r.typedBoardName + " » (" + std::to_string(limit + 1) +
                                          " octets, au plus " + std::to_string(limit) + ")");
    EXPECT_EQ(before, snapshot());
    EXPECT_TRUE(world.startedOnlyAtBarrier("arduino-ide").isEmpty());
}

// A folder in decomposed form (synced from a Mac) is the program typed in composed form:
// no second folder that looks the same is made.
TEST_F(Creation, LookAlikeFolderIsAnExistingProgram) {
    world.makeDir(QString::fromUtf8("Applis/E\xCC\x81le\xCC\x80ve/Docs"));
    const auto before = snapshot();
    EXPECT_EQ(planCreation(request(QString::fromUtf8("\xC3\x89l\xC3\xA8ve"))).ErrMsg,
              "Erreur : ce programme existe déjà, répondre Oui pour le modifier");
    EXPECT_EQ(before, snapshot());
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
    {"a file standing where a parent folder must be made", "Sous/Test1", "Nouvelle",
     [](Creation& t) { return t.world.makeFile("Applis/Sous", "x"); }, true},
    {"a folder in place of the configuration copy", "Test1", "",
     // The program folder, made by someone else meanwhile, is not this run's to remove.
     [](Creation& t) {
         t.world.makeDir("Applis/Test1/arduino-cli.yaml");
         return t.world.path("Applis/Test1");
     },
     true},
    {"a dangling link at the icon's place and a folder in place of the configuration copy", "Test1",
     "",
     // The user's link stays; the icon written through it is this run's and goes.
     [](Creation& t) {
         t.world.makeDir("home/.local/share/icons");
         t.world.makeDir("ailleurs");
         QFile::link(t.world.path("ailleurs/Tovique.png"),
                     t.world.path("home/.local/share/icons/Tovique.png"));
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
    CreationRequest r = request(QString::fromUtf8(c.name));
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
