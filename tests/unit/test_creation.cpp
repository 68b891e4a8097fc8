// Creating a program through the core, with real files and a real stand-in IDE: what
// is refused before anything is made, and what a late failure takes back.

#include "support/ProgramsWorld.h"
#include "workspace/change/Keep.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Reopening.h"
#include "workspace/operations/Validation.h"
#include "workspace/platform/RunningIde.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include <spawn.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

using namespace orvelin;
using test::pathOf;
namespace fs = std::filesystem;

namespace {

const std::string kIdeConfig = "board_manager:\n"
                               "  additional_urls: []\n"
                               "directories:\n"
                               "  data: /home/u/.arduino15\n"
                               "  user: /home/u/Arduino\n"
                               "locale: fr\n";

// A world with two board versions, an empty applications folder, the IDE's
// configuration, the stand-in IDE, and "gio" and "nemo" that record their calls.
class Creation : public test::ProgramsWorld {
public:
    void SetUp() override { build({"Uno", "ESP32_v3"}, kIdeConfig); }

    CreationRequest request(const std::string& name = "Test1") const {
        return ProgramsWorld::request(name, "Uno");
    }

    // A request that goes through: the program is made, the IDE's file is its copy,
    // and the stand-in IDE was started on the sketch folder.
    void expectCreated(const CreationRequest& r) {
        const CreationPlan plan = planCreation(r);
        ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
        const CreationOutcome outcome = applyCreation(plan);
        ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
        const std::string& name = r.NomProg;
        const std::string p = applis + "/" + name;
        // The sketch folder holds "<its own name>.ino", whose first line names it.
        const std::string last = name.substr(name.rfind('/') + 1);
        const std::string sketch = p + "/Docs/" + name + "_v1/" + last + "_v1.ino";
        ASSERT_TRUE(fs::exists(pathOf(sketch))) << sketch;
        EXPECT_TRUE(readFileBytes(pathOf(sketch)).starts_with("//" + last + "_v1.ino\n"));
        EXPECT_EQ(readFileBytes(pathOf(ideFile)), readFileBytes(pathOf(p + "/arduino-cli.yaml")));
        // Started once, on the sketch folder, and every start so far has ended: the next
        // hand-over must not find it still running.
        EXPECT_EQ(world.startedOnceOn(p + "/Docs/" + name + "_v1"), "");
        world.forgetIdeStarts();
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
         return "Erreur : configuration de l'IDE inutilisable « " + t.ideFile +
                " » : entrée « directories » absente de la configuration";
     }},
    {"configuration that is not YAML",
     [](Creation& t, CreationRequest&) {
         t.world.makeFile("ide/arduino-cli.yaml", "directories:\n  data: [a, b\n  user: c\n");
     },
     [](Creation& t, CreationRequest&) { t.world.makeFile("ide/arduino-cli.yaml", kIdeConfig); },
     [](const Creation& t) {
         return "Erreur : configuration de l'IDE inutilisable « " + t.ideFile +
                " » : YAML invalide : « , » ou « ] » attendu (ligne 3, colonne 7)";
     }},
    {"executable moved away",
     [](Creation& t, CreationRequest& r) { r.PathExe = t.world.text("ide/arduino-ide.AppImage"); },
     [](Creation& t, CreationRequest& r) { r.PathExe = t.ide; },
     [](const Creation& t) {
         return "Erreur : exécutable de l'IDE « " + t.world.text("ide/arduino-ide.AppImage") +
                " » : introuvable";
     }},
    {"executable is a folder", [](Creation& t, CreationRequest& r) { r.PathExe = t.ideDir; },
     [](Creation& t, CreationRequest& r) { r.PathExe = t.ide; },
     [](const Creation& t) {
         return "Erreur : exécutable de l'IDE « " + t.ideDir + " » : c'est un dossier";
     }},
    {"executable without execute permission",
     [](Creation& t, CreationRequest&) {
         fs::permissions(pathOf(t.ide), fs::perms::owner_read | fs::perms::owner_write);
     },
     [](Creation& t, CreationRequest&) {
         fs::permissions(pathOf(t.ide),
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec);
     },
     [](const Creation& t) {
         return "Erreur : exécutable de l'IDE « " + t.ide + " » : n'est pas exécutable";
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
     [](Creation& t, CreationRequest& r) { r.NomProg = t.world.text("Evasion"); },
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
     [](Creation& t, CreationRequest& r) { r.YamlPath = t.world.text("ide-absent"); },
     [](Creation& t, CreationRequest& r) { r.YamlPath = t.ideDir; },
     [](const Creation& t) {
         return "Erreur : le dossier de la configuration de l'IDE « " + t.world.text("ide-absent") +
                " » n'existe pas";
     }},
    {"IDE configuration read-only",
     [](Creation& t, CreationRequest&) {
         fs::permissions(pathOf(t.ideFile), fs::perms::owner_read | fs::perms::group_read);
     },
     [](Creation& t, CreationRequest&) {
         fs::permissions(pathOf(t.ideFile),
                         fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
     },
     [](const Creation& t) {
         return "Erreur : la configuration de l'IDE « " + t.ideFile + " » est en lecture seule";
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
    EXPECT_TRUE(world.ideStarts().empty());

    // The corrected request's start must then be the only one recorded.
    c.correct(*this, r);
    expectCreated(r);
}

INSTANTIATE_TEST_SUITE_P(Causes, CreationRefusal, ::testing::ValuesIn(kRefusals),
                         [](const auto& info) { return test::caseName(info.param.cause); });

void setMode(const std::string& path, fs::perms mode) {
    fs::permissions(pathOf(path), mode);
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
                t.ideDir + " » : accès refusé";
     }},
    {"read-only applications folder",
     [](Creation& t, CreationRequest&) { setMode(t.applis, kReadOnlyFolder); },
     [](Creation& t, CreationRequest&) { setMode(t.applis, kOwnFolder); },
     [](const Creation& t) {
         return "Erreur : impossible de créer le programme dans « " + t.applis +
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
         return "Erreur : impossible de créer la version de carte dans « " + t.cartes +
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
    std::string mount(const std::string& path) {
        if (::mount(path.c_str(), path.c_str(), nullptr, MS_BIND, nullptr) != 0)
            return "bind mount refused: " + std::string(std::strerror(errno));
        m_mounted.push_back(path);
        if (::mount(nullptr, path.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            return "read-only remount refused: " + std::string(std::strerror(errno));
        return {};
    }
    void unmount(const std::string& path) {
        ASSERT_EQ(::umount2(path.c_str(), 0), 0) << std::strerror(errno);
        m_mounted.erase(std::find(m_mounted.begin(), m_mounted.end(), path));
    }

private:
    std::vector<std::string> m_mounted;
};

struct ReadOnlyCase {
    const char* cause;
    std::string test::ProgramsWorld::*folder;
    bool newBoard;
    std::function<std::string(const Creation&)> message;
};

const ReadOnlyCase kReadOnlyCases[] = {
    {"IDE's folder", &Creation::ideDir, false,
     [](const Creation& t) {
         return "Erreur : la configuration de l'IDE « " + t.ideFile +
                " » ne peut pas être remplacée : système de fichiers en lecture seule";
     }},
    {"applications folder", &Creation::applis, false,
     [](const Creation& t) {
         return "Erreur : impossible de créer le programme dans « " + t.applis +
                " » : système de fichiers en lecture seule";
     }},
    {"board-versions folder with a new version", &Creation::cartes, true,
     [](const Creation& t) {
         return "Erreur : impossible de créer la version de carte dans « " + t.cartes +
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
    const std::string folder = this->*c.folder;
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
    r.PathExe = world.text("ide/absent");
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
    const std::string old = applis + "/Ancien";
    const auto before = snapshot();
    const std::string busy = "Erreur : une autre fenêtre d'Orvelin est en train de modifier des "
                             "fichiers ; attendre qu'elle ait fini, puis recommencer";
    {
        test::LockHeldElsewhere other;
        ASSERT_TRUE(other.holds());
        EXPECT_EQ(validateProgram(request()).ErrMsg, busy);
        CreationRequest move = request("Ancien");
        EXPECT_EQ(validateProgram(move).ErrMsg, busy);
        const ReopenOutcome reopened = reopenProgram(reopenRequest(old));
        EXPECT_FALSE(reopened.done);
        EXPECT_EQ(reopened.message, busy);
    }
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    // Once the other change is over, the same "Valider" goes through.
    const ValidationOutcome done = validateProgram(request());
    ASSERT_TRUE(done.holds()) << done.ErrMsg;
    EXPECT_EQ(done.outcome.result, CreationOutcome::Result::Started) << done.outcome.message;
    EXPECT_EQ(world.startedOnceOn(applis + "/Test1/Docs/Test1_v1"), "");
}

// A program this test starts and stops itself.
class RunningProgram {
public:
    RunningProgram(const std::string& program, const std::string& argument) {
        std::string p = program, a = argument;
        char* argv[] = {p.data(), a.data(), nullptr};
        if (::posix_spawn(&m_pid, p.c_str(), nullptr, nullptr, argv, environ) != 0)
            m_pid = -1;
    }
    ~RunningProgram() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGKILL);
            ::waitpid(m_pid, nullptr, 0);
        }
    }
    RunningProgram(const RunningProgram&) = delete;
    RunningProgram& operator=(const RunningProgram&) = delete;
    bool started() const { return m_pid > 0; }

private:
    pid_t m_pid = -1;
};

TEST_F(Creation, RunningIdeNamedByABareNameIsSeen) {
    world.ideReads(world.at("ide/arduino-cli.yaml"), 60);
    RunningProgram running(ide, "--deja-ouvert");
    ASSERT_TRUE(running.started());
    // Seen running by its full path, and its start recorded, before anything is asked.
    for (int i = 0; i < 250 && (!isIdeRunning(ide) || world.ideStarts().empty()); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(isIdeRunning(ide));
    ASSERT_EQ(world.ideStarts().size(), 1u);

    world.makeFile("Applis/Ancien/arduino-cli.yaml", kIdeConfig + "# Ancien\n");
    const std::string old = applis + "/Ancien";
    const auto before = snapshot();

    const std::string ideOpen =
        "Erreur : l'IDE Arduino est déjà ouvert, le fermer puis recommencer";
    CreationRequest r = request();
    r.PathExe = "arduino-ide";
    EXPECT_EQ(planCreation(r).ErrMsg, ideOpen);
    const ReopenOutcome reopened = reopenProgram(
        {old + "/arduino-cli.yaml", ideDir, old + "/Docs", old, applis, cartes, "arduino-ide"});
    EXPECT_FALSE(reopened.done);
    EXPECT_EQ(reopened.message, ideOpen);

    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
}

// Names made to the file system's own limit for one component (asked of it here): the
// longest one that fits is made whole, one letter more is refused before anything is
// made. "_v1.ino" makes the sketch file's name the longest of them.
TEST_F(Creation, NamesUpToTheFileSystemsLimitAreMadeLongerOnesRefused) {
    const long limit = ::pathconf(applis.c_str(), _PC_NAME_MAX);
    ASSERT_GT(limit, 20);
    const auto fitting = [&](const std::string& letter) {
        const long bytes = long(letter.size());
        const long room = limit - 7; // "_v1.ino"
        std::string name;
        for (long i = 0; i < room / bytes; ++i)
            name += letter;
        return name + std::string(std::size_t(room % bytes), 'a');
    };
    const std::string ascii(230, 'L');
    const std::string accented = fitting("é");
    ASSERT_EQ(long((accented + "_v1.ino").size()), limit);
    expectCreated(request(ascii));
    expectCreated(request(accented));

    const std::string tooLong = accented + "é";
    const auto before = snapshot();
    const CreationPlan plan = planCreation(request(tooLong));
    EXPECT_EQ(plan.ErrMsg, "Erreur : nom trop long pour le système de fichiers : « " + tooLong +
                               "_v1.ino » (" + std::to_string(limit + 2) + " octets, au plus " +
                               std::to_string(limit) + ")");
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);

    // A new board version's name too.
    CreationRequest r = request();
    r.selection = "AUTRE CARTE";
    r.typedBoardName = std::string(std::size_t(limit + 1), 'B');
    EXPECT_EQ(planCreation(r).ErrMsg, "Erreur : nom trop long pour le système de fichiers : « " +
                                          r.typedBoardName + " » (" + std::to_string(limit + 1) +
                                          " octets, au plus " + std::to_string(limit) + ")");
    EXPECT_EQ(before, snapshot());
    EXPECT_EQ(world.startedOnlyAtBarrier("arduino-ide"), "");
}

// A folder in decomposed form (synced from a Mac) is the program typed in composed form:
// no second folder that looks the same is made.
TEST_F(Creation, LookAlikeFolderIsAnExistingProgram) {
    world.makeDir("Applis/E\xCC\x81le\xCC\x80ve/Docs");
    const auto before = snapshot();
    EXPECT_EQ(planCreation(request("\xC3\x89l\xC3\xA8ve")).ErrMsg,
              "Erreur : ce programme existe déjà, répondre Oui pour le modifier");
    EXPECT_EQ(before, snapshot());
}

struct LateFailure {
    const char* cause;
    const char* name;
    const char* newBoard; // "" for the existing "Uno"
    // Put in place between the plan and its application; returns what to remove to
    // correct it ("" when the cause cannot be corrected by a removal).
    std::function<std::string(Creation&)> obstacle;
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
         return t.world.text("Applis/Test1");
     },
     true},
    {"a dangling link at the icon's place and a folder in place of the configuration copy", "Test1",
     "",
     // The user's link stays; the icon written through it is this run's and goes.
     [](Creation& t) {
         t.world.makeDir("maison/.local/share/icons");
         t.world.makeDir("ailleurs");
         fs::create_symlink(t.world.at("ailleurs/Tovique.png"),
                            t.world.at("maison/.local/share/icons/Tovique.png"));
         t.world.makeDir("Applis/Test1/arduino-cli.yaml");
         return t.world.text("Applis/Test1");
     },
     true},
    {"a folder in place of the IDE's configuration", "Test1", "Nouvelle",
     [](Creation& t) {
         fs::remove(pathOf(t.ideFile));
         return t.world.makeDir("ide/arduino-cli.yaml");
     },
     false},
};

class CreationLateFailure : public Creation, public ::testing::WithParamInterface<LateFailure> {};

TEST_P(CreationLateFailure, LeavesTheTreeAsItWas) {
    const LateFailure& c = GetParam();
    CreationRequest r = request(c.name);
    if (*c.newBoard) {
        r.selection = "AUTRE CARTE";
        r.typedBoardName = c.newBoard;
    }
    const CreationPlan plan = planCreation(r);
    ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
    const std::string obstacle = c.obstacle(*this);
    const auto before = snapshot();

    const CreationOutcome outcome = applyCreation(plan);

    EXPECT_EQ(outcome.result, CreationOutcome::Result::Undone);
    EXPECT_TRUE(outcome.message.starts_with("Erreur : ")) << outcome.message;
    EXPECT_TRUE(outcome.message.ends_with(" ; création annulée")) << outcome.message;
    EXPECT_TRUE(outcome.left.empty());
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
    EXPECT_TRUE(world.ideStarts().empty());

    if (c.retry) {
        // Corrected, the same choices go through at once: the new board version's name
        // is free again. That start must then be the only one recorded.
        fs::remove_all(pathOf(obstacle));
        expectCreated(r);
    } else {
        EXPECT_EQ(world.startedOnlyAtBarrier("arduino-ide"), "");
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
    const auto backups = [&] {
        return test::namesIn(pathOf(ideDir), "arduino-cli.yaml.sauvegarde-");
    };
    expectCreated(request("Test1"));
    const std::vector<std::string> first = backups();
    ASSERT_EQ(first.size(), 1u);
    EXPECT_EQ(readFileBytes(pathOf(ideDir + "/" + first[0])), kIdeConfig);
    EXPECT_TRUE(
        std::regex_match(first[0], std::regex("arduino-cli\\.yaml\\.sauvegarde-20\\d{6}-\\d{6}")))
        << first[0];

    expectCreated(request("Test2"));
    const ReopenOutcome reopened = reopenProgram(reopenRequest(applis + "/Test1"));
    ASSERT_TRUE(reopened.done) << reopened.message;
    expectCreated(request("Test3"));

    EXPECT_EQ(backups(), first);
    EXPECT_EQ(readFileBytes(pathOf(ideDir + "/arduino-cli.yaml")),
              readFileBytes(pathOf(applis + "/Test3/arduino-cli.yaml")));
}

} // namespace
