// Whole creations and reopenings over IDE files that a program does not own, or owns:
// the new or reopened program gets the board it was given, no other program's copy
// moves, and every earlier version of every replaced file is still on disk with its
// bytes. Real files, the stand-in IDE, a recording file manager.

#include "support/ProgramsWorld.h"
#include "workspace/change/Keep.h"
#include "workspace/config/IdeConfig.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Reopening.h"
#include "workspace/platform/RunningIde.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <thread>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

const std::string kPreference = "network:\n  proxy: http://proxy:3128\n";
// A comment in the IDE's file: the rewrite drops it, so a copy holding it is the IDE's
// old bytes written over the copy, not what the plan wrote.
const std::string kComment = "# réglages du 1er décembre\n";

// The programs' world (board versions V1 and V2); each case writes the IDE's file, or
// puts a link in its place.
class Scenario : public test::ProgramsWorld {
public:
    void SetUp() override { build({"V1", "V2"}, ""); }

    // A configuration on board version `board` for the program folder Applis/<program>.
    std::string config(const std::string& board, const std::string& program,
                       const std::string& more = {}) const {
        return test::configText(cartes + "/" + board, applis + "/" + program, more);
    }

    // A program folder with its copy and Docs.
    void program(const std::string& name, const std::string& copy) {
        world.makeDir("Applis/" + name + "/Docs");
        world.makeFile("Applis/" + name + "/arduino-cli.yaml", copy);
    }

    // The IDE's file made a link to `target` (relative to the world).
    void ideFileLinkedTo(const std::string& target) const {
        fs::remove(world.at("ide/arduino-cli.yaml"));
        fs::create_symlink(world.at(target), world.at("ide/arduino-cli.yaml"));
    }

    // The board version a configuration names, as a folder of Cartes (both in "/"-form:
    // the tool writes the system's).
    std::string boardOf(const std::string& file) const {
        const auto data = readConfigDirectories(test::bytesAt(file)).data;
        const std::string prefix = cartes + "/";
        const std::string named = data ? test::slashed(*data) : std::string();
        return named.starts_with(prefix) ? named.substr(prefix.size()) : "<other>";
    }

    // Every regular file of the world but its own (the stand-ins, the home, the icon),
    // with its bytes; links left out.
    std::map<std::string, std::string> files() const {
        std::map<std::string, std::string> all;
        std::error_code ec;
        const auto own = test::World::ownEntries();
        for (auto it = fs::recursive_directory_iterator(world.root(), ec);
             it != fs::recursive_directory_iterator(); it.increment(ec)) {
            const std::string relative =
                test::slashed(test::textOf(it->path().lexically_relative(world.root())));
            if (it.depth() == 0 && std::find(own.begin(), own.end(), relative) != own.end()) {
                it.disable_recursion_pending();
                continue;
            }
            const fs::file_status st = it->symlink_status(ec);
            if (fs::is_regular_file(st))
                all[relative] = test::fileBytes(it->path());
        }
        return all;
    }

    CreationOutcome create(const std::string& name, const std::string& board,
                           std::string* refusal) {
        const CreationPlan plan = planCreation(request(name, board));
        if (!plan.holds()) {
            *refusal = plan.ErrMsg;
            return {};
        }
        const CreationOutcome outcome = applyCreation(plan);
        // The stand-in IDE ends at once; wait for its record.
        for (int i = 0; i < 500 && world.ideStarts().empty(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        EXPECT_EQ(world.startsEnded("arduino-ide"), "");
        return outcome;
    }

    ReopenOutcome reopen(const std::string& name) {
        return reopenProgram(reopenRequest(applis + "/" + name));
    }

    // The entries of a folder whose names start with `prefix`.
    std::vector<std::string> namesIn(const std::string& folder, const std::string& prefix) const {
        return test::namesIn(test::pathOf(folder), prefix);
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
#ifdef _WIN32
        localtime_s(&local, &when);
#else
        localtime_r(&when, &local);
#endif
        t.world.makeDir("ide/" + backupName("arduino-cli.yaml", local));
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
         t.ideFileLinkedTo("Applis/ProgA/arduino-cli.yaml");
     },
     true, "ProgC", "V2", nullptr, "Applis/ProgA/arduino-cli.yaml", "", ""},
    {"an IDE file linked into a program refuses Oui",
     [](Scenario& t) {
         t.program("ProgA", t.config("V1", "ProgA"));
         t.program("ProgB", t.config("V2", "ProgB"));
         t.ideFileLinkedTo("Applis/ProgA/arduino-cli.yaml");
     },
     false, "ProgB", nullptr, nullptr, "Applis/ProgA/arduino-cli.yaml", "", ""},
    {"an IDE file linked into a board version refuses Oui",
     [](Scenario& t) {
         t.program("ProgB", t.config("V2", "ProgB"));
         t.world.makeFile("Cartes/V1/arduino-cli.yaml", t.config("V1", "ProgA"));
         t.ideFileLinkedTo("Cartes/V1/arduino-cli.yaml");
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
    // The refusals are of an IDE file that is a link.
    if (!c.expected)
        ORVELIN_NEEDS_LINKS();
    c.arrange(*this);
    const auto before = files();
    const auto beforeTree = snapshot();
    const std::string prog = applis + "/" + c.program;
    const std::string copy = prog + "/arduino-cli.yaml";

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
        EXPECT_EQ(refusal, "Erreur : le fichier de configuration de l'IDE « " +
                               test::systemForm(ideFile) + " » mène à « " +
                               test::systemForm(world.text(c.leadsTo)) + " », dans le " +
                               (std::string(c.leadsTo).starts_with("Applis")
                                    ? "répertoire des applications"
                                    : "répertoire des versions de cartes") +
                               " ; le publier remplacerait la configuration d'un programme : "
                               "choisir le vrai fichier de l'IDE");
        const auto after = snapshot();
        EXPECT_EQ(beforeTree, after) << test::snapshotDifference(beforeTree, after);
        EXPECT_TRUE(world.ideStarts().empty());
        return;
    }
    ASSERT_EQ(refusal, "");
    EXPECT_EQ(boardOf(copy), c.expected);
    EXPECT_EQ(boardOf(ideFile), c.expected);
    EXPECT_EQ(test::bytesAt(ideFile), test::bytesAt(copy));
    if (*c.notInCopy) {
        EXPECT_EQ(test::bytesAt(copy).find(c.notInCopy), std::string::npos) << test::bytesAt(copy);
    }

    const auto after = files();
    for (const auto& [path, earlier] : before) {
        const bool mine = path == "Applis/" + std::string(c.program) + "/arduino-cli.yaml" ||
                          path == "ide/arduino-cli.yaml";
        const auto now = after.find(path);
        const bool changed = now == after.end() || now->second != earlier;
        // Every other program's copy stays as it was, but the owner's.
        if (!mine && path != c.mayChange) {
            EXPECT_FALSE(changed) << path;
        }
        // Every earlier version of a replaced file is still somewhere, byte for byte.
        if (changed) {
            bool found = false;
            for (const auto& [other, content] : after)
                found = found || content == earlier;
            EXPECT_TRUE(found) << "lost: the earlier " << path << "\n" << earlier;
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
    const std::string changed = config("V1", "ProgA", kPreference);
    world.makeFile("ide/arduino-cli.yaml", changed);

    ASSERT_TRUE(reopen("ProgB").done);
    EXPECT_EQ(test::bytesAt(applis + "/ProgA/arduino-cli.yaml"), changed);
    EXPECT_EQ(test::bytesAt(ideFile), config("V2", "ProgB"));
    for (const std::string& name : namesIn(ideDir, ""))
        EXPECT_EQ(name.find(".sauvegarde-"), std::string::npos) << name;
    const std::vector<std::string> kept =
        namesIn(applis + "/ProgA", "arduino-cli.yaml.sauvegarde-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(test::bytesAt(applis + "/ProgA/" + kept[0]), config("V1", "ProgA"));

    const auto once = files();
    ASSERT_TRUE(reopen("ProgB").done);
    ASSERT_TRUE(reopen("ProgB").done);
    EXPECT_EQ(files(), once);
}

// Publishing never widens bits: the IDE's private file stays private, the owner's copy
// written from it takes the narrower bits, each backup the bits of what it keeps.
TEST_F(Scenario, PermissionBitsNeverWiden) {
#ifdef _WIN32
    GTEST_SKIP() << "Windows keeps no permission bits, only a read-only attribute";
#endif
    const auto bits = [](const std::string& file) {
        return fs::status(test::pathOf(file)).permissions();
    };
    const fs::perms privateBits = fs::perms::owner_read | fs::perms::owner_write;
    const fs::perms openBits = privateBits | fs::perms::group_read | fs::perms::others_read;
    program("ProgA", config("V1", "ProgA"));
    program("ProgB", config("V2", "ProgB"));
    fs::permissions(test::pathOf(applis + "/ProgA/arduino-cli.yaml"), openBits);
    fs::permissions(test::pathOf(applis + "/ProgB/arduino-cli.yaml"), openBits);
    world.makeFile("ide/arduino-cli.yaml", config("V1", "ProgA", kPreference));
    fs::permissions(test::pathOf(ideFile), privateBits);

    ASSERT_TRUE(reopen("ProgB").done);

    EXPECT_EQ(bits(ideFile), privateBits);
    EXPECT_EQ(bits(applis + "/ProgA/arduino-cli.yaml"), privateBits);
    const std::vector<std::string> kept =
        namesIn(applis + "/ProgA", "arduino-cli.yaml.sauvegarde-");
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(bits(applis + "/ProgA/" + kept[0]), openBits);
    EXPECT_EQ(bits(applis + "/ProgB/arduino-cli.yaml"), openBits);

    // A program made from the private file: its copy and the IDE's file stay private.
    std::string refusal;
    ASSERT_EQ(create("ProgC", "V2", &refusal).result, CreationOutcome::Result::Started) << refusal;
    EXPECT_EQ(bits(applis + "/ProgC/arduino-cli.yaml"), privateBits);
    EXPECT_EQ(bits(ideFile), privateBits);
}

} // namespace
