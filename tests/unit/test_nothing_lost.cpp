// The eleven ways a configuration was lost or misdirected by creating, reopening
// ("Oui") or moving a program, each shown with real files: the change engine plans every
// write as it will meet it, keeps every byte-set it replaces, and takes a failure back.

#include "guarantee/GuaranteeWorld.h"
#include "support/ProgramsWorld.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Moving.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace orvelin;
using test::fileBytes;
using test::pathOf;
namespace fs = std::filesystem;

namespace {

using test::bitsOf;
using test::bytesAt;
using test::configText;
using test::setBits;

constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// The bytes of the newest backup in folder: by the stamp of its name, then by its
// number ("-2", "-3"… after the plain name of the same second).
std::string newestBackup(const std::string& folder) {
    std::vector<std::string> names;
    for (const std::string& name : test::namesIn(pathOf(folder)))
        if (name.find(".sauvegarde-") != std::string::npos)
            names.push_back(name);
    const auto key = [](const std::string& name) {
        const std::size_t at = name.find(".sauvegarde-") + 12;
        const std::string rest = name.size() > at + 15 ? name.substr(at + 15) : "";
        return std::make_pair(name.substr(0, at + 15),
                              rest.empty() ? 1 : std::stoi(rest.substr(1)));
    };
    std::sort(names.begin(), names.end(),
              [&](const std::string& x, const std::string& y) { return key(x) < key(y); });
    return names.empty() ? "<none>" : bytesAt(folder + "/" + names.back());
}

// Board versions V1 and V2; program A on V1 with a sketch, its copy published in the
// IDE's file; the stand-in IDE and file manager.
class NothingLost : public test::ProgramsWorld {
public:
    std::string a, copyA;

    void SetUp() override {
        a = world.text("Applis/ProgA");
        build({"V1", "V2"}, configText(world.text("Cartes/V1"), a));
        world.makeFile("Applis/ProgA/Docs/ProgA_v1/ProgA_v1.ino", "//v1");
        copyA = world.makeFile("Applis/ProgA/arduino-cli.yaml", configText(cartes + "/V1", a));
    }

    CreationRequest request(const std::string& prog, const std::string& selection = "V2",
                            const std::string& typed = {}) const {
        return ProgramsWorld::request(prog, selection, typed);
    }
};

// 1. A's copy is a link to the IDE's file: publishing B would write through it, and A's
// configuration would be on no file. Refused before anything is made, naming both.
TEST_F(NothingLost, ACopyLinkedToTheIdesFileIsRefusedNamingBoth) {
    const std::string state = configText(cartes + "/V1", a, "locale: de\n");
    world.makeFile("ide/arduino-cli.yaml", state);
    fs::remove(pathOf(copyA));
    fs::create_symlink(pathOf(ideFile), pathOf(copyA));
    const auto before = snapshot();

    const CreationPlan plan = planCreation(request("ProgB"));
    ASSERT_FALSE(plan.holds());
    EXPECT_NE(plan.ErrMsg.find("« " + copyA + " »"), std::string::npos) << plan.ErrMsg;
    EXPECT_NE(plan.ErrMsg.find("« " + ideFile + " »"), std::string::npos) << plan.ErrMsg;
    const ReopenOutcome reopened = reopenProgram(reopenRequest(a));
    EXPECT_FALSE(reopened.done);
    EXPECT_NE(reopened.message.find("« " + copyA + " »"), std::string::npos) << reopened.message;
    EXPECT_EQ(snapshot(), before) << test::snapshotDifference(before, snapshot());
}

// 2. The board-versions folder was moved; the IDE's file holds A's state and a saved
// preference. Moving A to the version it uses sets `data` to where that version is now,
// keeps the preference, and the IDE's file names the same.
TEST_F(NothingLost, AMoveToTheVersionInUseKeepsTheRepairOfData) {
    const std::string moved = world.text("Cartes déplacées");
    fs::rename(pathOf(cartes), pathOf(moved));
    world.makeFile("ide/arduino-cli.yaml", configText(cartes + "/V1", a, "locale: de\n"));
    CreationRequest r = request("ProgA", "V1");
    r.CartesPath = moved;

    move(r);

    const std::string expected = configText(moved + "/V1", a, "locale: de\n");
    EXPECT_EQ(bytesAt(copyA), expected);
    EXPECT_EQ(bytesAt(ideFile), expected);
}

// 3. "Oui" repairs a moved program's `user`: the copy's earlier bytes (a hand edit) are
// kept beside it; and a publication that cannot be made leaves the copy as it was.
TEST_F(NothingLost, OuiKeepsTheCopyItRepairs) {
    const std::string edited = configText(cartes + "/V1", a, "# réglage à la main\n");
    world.makeFile("Applis/ProgA/arduino-cli.yaml", edited);
    const std::string renamed = applis + "/ProgA renommé";
    fs::rename(pathOf(a), pathOf(renamed));

    const ReopenOutcome outcome = reopenProgram(reopenRequest(renamed));

    ASSERT_TRUE(outcome.done) << outcome.message;
    // Read as settings: a long value with spaces may be folded over two lines.
    const auto settings = guarantee::readSettings(bytesAt(renamed + "/arduino-cli.yaml"));
    ASSERT_TRUE(settings.has_value());
    EXPECT_EQ(settings->at("directories.user"), renamed);
    EXPECT_EQ(newestBackup(renamed), edited);
}

// 4. The IDE's file belongs to A, whose copy the user made read-only: creating B goes
// on, A's copy is left as it is, and the IDE's bytes are kept beside the IDE's file.
// 5. "Oui" on B with the IDE's file read-only and A's is refused before anything changes.
TEST_F(NothingLost, AReadOnlyOwnerCopyIsLeftAndItsIdeBytesKeptBesideTheIdesFile) {
    const std::string state = configText(cartes + "/V1", a, "locale: de\n");
    world.makeFile("ide/arduino-cli.yaml", state);
    const std::string frozen = bytesAt(copyA);
    setBits(copyA, kReadOnly);

    create(request("ProgB"));

    EXPECT_EQ(bytesAt(copyA), frozen);
    EXPECT_EQ(bitsOf(copyA), kReadOnly);
    EXPECT_EQ(newestBackup(ideDir), state);
    EXPECT_EQ(bytesAt(ideFile), bytesAt(applis + "/ProgB/arduino-cli.yaml"));
}

TEST_F(NothingLost, ARefusedOuiLeavesAnotherProgramsCopyAsItWas) {
    world.makeDir("Applis/ProgB/Docs");
    world.makeFile("Applis/ProgB/arduino-cli.yaml", configText(cartes + "/V2", applis + "/ProgB"));
    world.makeFile("ide/arduino-cli.yaml", configText(cartes + "/V1", a, "locale: de\n"));
    setBits(ideFile, kReadOnly);
    const auto before = snapshot();

    const ReopenOutcome outcome = reopenProgram(reopenRequest(applis + "/ProgB"));

    EXPECT_FALSE(outcome.done);
    EXPECT_NE(outcome.message.find("lecture seule"), std::string::npos) << outcome.message;
    EXPECT_EQ(snapshot(), before) << test::snapshotDifference(before, snapshot());
}

// 6. After V1 -> V2 -> V1 -> V2 -> V1 the newest backup beside the copy is the copy
// before the last move: "copy the newest backup" takes any move back.
TEST_F(NothingLost, TheNewestBackupIsAlwaysTheCopyBeforeTheLastMove) {
    for (const char* version : {"V2", "V1", "V2", "V1"}) {
        const std::string earlier = bytesAt(copyA);
        move(request("ProgA", version));
        EXPECT_EQ(newestBackup(a), earlier) << version;
        // The IDE started by this move has ended before the next one (a running IDE
        // refuses it).
        ASSERT_EQ(world.startsEnded("arduino-ide"), "");
    }
}

// 7. A new board version is one plain folder name: "V1/Patch" would be made inside V1's
// data and never offered again. 8. A composed name beside a decomposed folder is that
// folder: no second folder that looks the same.
TEST_F(NothingLost, ANewBoardVersionIsOnePlainFolderNotALookAlike) {
    const std::string decomposed = "Carte"
                                   "e\xCC\x81"
                                   "t"
                                   "e\xCC\x81";
    world.makeDir("Cartes/" + decomposed);
    const auto before = snapshot();
    const struct {
        const char* what;
        std::string typed;
    } cases[] = {
        {"nested", "V1/Patch"},
        {"composed look-alike", "Carte\u00e9t\u00e9"},
    };
    for (const auto& c : cases) {
        const CreationPlan created = planCreation(request("ProgB", "AUTRE CARTE", c.typed));
        EXPECT_FALSE(created.holds()) << c.what;
        const MovePlan moved = planMove(request("ProgA", "AUTRE CARTE", c.typed));
        EXPECT_FALSE(moved.holds()) << c.what;
    }
    EXPECT_EQ(snapshot(), before) << test::snapshotDifference(before, snapshot());
}

// 9. A move makes no sketch: a name whose first sketch's file would be too long is
// moved all the same.
TEST_F(NothingLost, AMoveAsksOnlyAboutWhatItWrites) {
    const std::string name(250, 'p');
    const std::string prog = world.makeDir("Applis/" + name);
    world.makeFile("Applis/" + name + "/arduino-cli.yaml", configText(cartes + "/V1", prog));

    move(request(name, "V2"));

    EXPECT_EQ(bytesAt(prog + "/arduino-cli.yaml"), configText(cartes + "/V2", prog));
}

// 10. The backups a change writes later are measured by its plan: an IDE file whose
// name leaves no room for a backup's is refused before anything is made.
TEST_F(NothingLost, ThePlanMeasuresTheBackupNames) {
    const std::string longName = std::string(230, 'c') + ".yaml";
    // Of no program: its bytes are kept beside it.
    world.makeFile("ide/" + longName, configText("/ailleurs", "/ailleurs/prog"));
    CreationRequest r = request("ProgB");
    r.YamlFile = ideDir + "/" + longName;
    r.YamlName = longName;
    const auto before = snapshot();

    const CreationPlan plan = planCreation(r);

    EXPECT_FALSE(plan.holds());
    EXPECT_NE(plan.ErrMsg.find("sauvegarde"), std::string::npos) << plan.ErrMsg;
    EXPECT_EQ(snapshot(), before) << test::snapshotDifference(before, snapshot());
}

// 11. An old backup this user cannot read (root's, from a sudo run) beside the IDE's
// file does not block "Oui": only the newest backup is compared, and one that cannot be
// read is not the same.
TEST_F(NothingLost, AnUnreadableOldBackupDoesNotBlockOui) {
    ORVELIN_NEEDS_PERMISSION_BITS();
    const std::string other = configText("/ailleurs", "/ailleurs/prog");
    world.makeFile("ide/arduino-cli.yaml", other);
    const std::string old = world.makeFile("ide/arduino-cli.yaml.sauvegarde-20200101-000000",
                                           std::string(other.size(), 'x'));
    setBits(old, fs::perms::none);

    const ReopenOutcome outcome = reopenProgram(reopenRequest(a));

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(newestBackup(ideDir), other);
    EXPECT_EQ(bytesAt(ideFile), bytesAt(copyA));
}

} // namespace
