// Nothing of the IDE's configuration is lost when another program's configuration is
// published over it: the file is written into the copy of the program that owns it
// (same data, same user), whose earlier bytes are kept beside it, or backed up once
// beside itself. The keep step is an effect of the change engine, applied with its
// journal as an operation applies it. Real files in a fresh world each.

#include "support/ProgramsWorld.h"
#include "workspace/change/Change.h"
#include "workspace/change/Keep.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Journal.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

using namespace orvelin;
namespace fs = std::filesystem;

namespace {

std::string config(const std::string& user, const std::string& more = {}) {
    return test::configText("/cartes/avr", user, more);
}

void removeFile(const std::string& file) {
    fs::remove(test::pathOf(file));
}

// A path the keep step gives back, in "/"-form as the test writes its own: the step joins
// names to the folders it is given, with the system's separator.
std::string pathText(const fs::path& p) {
    return test::slashed(fromFsPath(p));
}

std::tm at(int year, int month, int day, int hour, int minute, int second) {
    return test::localTime(year, month, day, hour, minute, second);
}

TEST(BackupName, StampsTheLocalTime) {
    EXPECT_EQ(backupName("arduino-cli.yaml", at(2026, 3, 7, 9, 5, 1)),
              "arduino-cli.yaml.sauvegarde-20260307-090501");
    EXPECT_EQ(backupName("cfg.yaml", at(1999, 12, 31, 23, 59, 59)),
              "cfg.yaml.sauvegarde-19991231-235959");
    EXPECT_EQ(backupName("cfg.yaml", at(2026, 10, 25, 2, 30, 0), 1),
              "cfg.yaml.sauvegarde-20261025-023000");
    EXPECT_EQ(backupName("cfg.yaml", at(2026, 10, 25, 2, 30, 0), 2),
              "cfg.yaml.sauvegarde-20261025-023000-2");
    EXPECT_EQ(backupName("cfg.yaml", at(2026, 10, 25, 2, 30, 0), 12),
              "cfg.yaml.sauvegarde-20261025-023000-12");
}

// Two programs A (in a sub-folder) and B in the applications folder, each with its
// copy, and the IDE's folder with no file yet.
class Keep : public test::ProgramsWorld {
protected:
    std::string a, b;

    void SetUp() override {
        build({}, "");
        fs::remove(world.at("ide/arduino-cli.yaml"));
        a = world.makeDir("Applis/Famille/ProgA");
        b = world.makeDir("Applis/ProgB");
        world.makeFile("Applis/Famille/ProgA/arduino-cli.yaml", config(a));
        world.makeFile("Applis/ProgB/arduino-cli.yaml", config(b));
    }

    // The keep step alone, planned then applied: a failure takes back what it made.
    KeepOutcome keepPlanned(const KeepPlan& plan, const std::string& incoming, std::tm when) {
        Change change;
        change.keepIdeFile(plan, incoming);
        journal = std::make_unique<Journal>();
        try {
            return applyChange(change, *journal, when);
        } catch (...) {
            journal->revert();
            throw;
        }
    }

    KeepOutcome keep(const std::string& incoming, std::tm when = at(2026, 12, 16, 10, 0, 0)) {
        return keepPlanned(planKeep(toFsPath(ideFile), applis, "arduino-cli.yaml"), incoming, when);
    }

    // The last keep step's journal, to take it back as a failure after it would.
    std::unique_ptr<Journal> journal;

    std::vector<std::string> backups(const std::string& folder = {}) const {
        return test::namesIn(test::pathOf(folder.empty() ? ideDir : folder),
                             "arduino-cli.yaml.sauvegarde-");
    }
};

TEST_F(Keep, OwningProgramIsFoundAtAnyDepthInsideTheApplicationsFolder) {
    const std::string cwd = world.text("Applis/Famille");
    const auto owner = [&](const std::string& user, const std::string& data = "/cartes/avr") {
        const std::string ide =
            "directories:\n  data: " + data + "\n  user: " + user + "\nlocale: de\n";
        const auto copy = owningProgramCopy(ide, applis, "arduino-cli.yaml", cwd);
        return copy ? pathText(*copy) : std::string("<none>");
    };
    const std::string copyA = a + "/arduino-cli.yaml";
    EXPECT_EQ(owner(a), copyA);
    EXPECT_EQ(owner(a + "/"), copyA);
    EXPECT_EQ(owner(applis + "/./Famille//ProgA"), copyA);
    EXPECT_EQ(owner(applis + "/Autre/../Famille/ProgA"), copyA);
    EXPECT_EQ(owner("ProgA"), copyA) << "relative to the current folder";
    EXPECT_EQ(owner(a, "/cartes/./avr/"), copyA) << "the same data, written another way";
    EXPECT_EQ(owner(b), b + "/arduino-cli.yaml");
    EXPECT_EQ(owner(applis), "<none>") << "the applications folder itself";
    EXPECT_EQ(owner(applis + "/Famille"), "<none>") << "no copy there";
    EXPECT_EQ(owner(world.text("Ailleurs/ProgA")), "<none>");
    EXPECT_EQ(owner(applis + "x/ProgA"), "<none>") << "a folder whose name only starts alike";
    EXPECT_EQ(owner(a, "/cartes/esp32"), "<none>") << "another board version than the copy's";
    EXPECT_EQ(owningProgramCopy("directories: [", applis, "arduino-cli.yaml", cwd), std::nullopt);
    EXPECT_EQ(owningProgramCopy("board_manager: {}\n", applis, "arduino-cli.yaml", cwd),
              std::nullopt);
    EXPECT_EQ(
        owningProgramCopy("directories:\n  user: " + a + "\n", applis, "arduino-cli.yaml", cwd),
        std::nullopt)
        << "no data";

    // A copy whose user names another folder (a moved sketchbook, a copy edited by hand).
    world.makeFile("Applis/ProgB/arduino-cli.yaml", config(a));
    EXPECT_EQ(owner(b), "<none>");
    // The copy's own folders reached through links are the same folders.
    ORVELIN_NEEDS_LINKS();
    const std::string linked = world.text("lien-applis");
    fs::create_directory_symlink(test::pathOf(applis), test::pathOf(linked));
    world.makeFile("Applis/ProgB/arduino-cli.yaml", config(linked + "/ProgB"));
    EXPECT_EQ(owner(b), b + "/arduino-cli.yaml");
    EXPECT_EQ(owner(linked + "/ProgB"), linked + "/ProgB/arduino-cli.yaml");
}

TEST_F(Keep, ChangesOfTheOwnerGoIntoItsCopyWhoseEarlierBytesAreKeptBesideIt) {
    const std::string changed = config(a, "board_manager:\n  additional_urls:\n    - https://x\n");
    world.makeFile("ide/arduino-cli.yaml", changed);
    // The IDE's file is private, the copy readable by all: the copy does not stay wider.
    test::setBits(ideFile, fs::perms::owner_read | fs::perms::owner_write);
    const std::string copyA = a + "/arduino-cli.yaml";
    test::setBits(copyA, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                             fs::perms::others_read);
    const auto before = test::treeSnapshot(world.root());
    const std::tm when = at(2026, 12, 16, 10, 0, 0);

    const KeepOutcome outcome = keep(config(b), when);

    EXPECT_EQ(outcome.kind, KeepOutcome::Kind::IntoProgram);
    EXPECT_EQ(pathText(outcome.path), copyA);
    EXPECT_EQ(test::bytesAt(copyA), changed);
#ifndef _WIN32 // Windows keeps no permission bits
    EXPECT_EQ(test::bitsOf(copyA), fs::perms::owner_read | fs::perms::owner_write);
#endif
    EXPECT_EQ(test::bytesAt(ideFile), changed);
    EXPECT_EQ(test::bytesAt(b + "/arduino-cli.yaml"), config(b));
    EXPECT_TRUE(backups().empty());
    const std::string kept = "arduino-cli.yaml.sauvegarde-20261216-100000";
    EXPECT_EQ(backups(a), std::vector<std::string>{kept});
    EXPECT_EQ(test::bytesAt(a + "/" + kept), config(a));
#ifndef _WIN32
    EXPECT_EQ(test::bitsOf(a + "/" + kept), fs::perms::owner_read | fs::perms::owner_write |
                                                fs::perms::group_read | fs::perms::others_read);
#endif
    // Only A's copy changed, and its backup appeared.
    auto after = test::treeSnapshot(world.root());
    after.erase("Applis/Famille/ProgA/arduino-cli.yaml");
    after.erase("Applis/Famille/ProgA/" + kept);
    auto expected = before;
    expected.erase("Applis/Famille/ProgA/arduino-cli.yaml");
    EXPECT_EQ(after, expected) << test::snapshotDifference(expected, after);

    // Taken back (what followed failed): the tree is as it was.
    EXPECT_TRUE(journal->revert().empty());
    const auto undone = test::treeSnapshot(world.root());
    EXPECT_EQ(undone, before) << test::snapshotDifference(before, undone);
}

TEST_F(Keep, TheOwnerPlannedBeforeTheCopyWasMadeIsTheOnlyOneConsidered) {
    // A's old state in the IDE's file; A removed, then made again with the same folders.
    const std::string old = config(a, "locale: de\n");
    world.makeFile("ide/arduino-cli.yaml", old);
    fs::remove_all(test::pathOf(a));
    const KeepPlan plan = planKeep(toFsPath(ideFile), applis, "arduino-cli.yaml");
    EXPECT_EQ(plan.owner, std::nullopt);
    world.makeFile("Applis/Famille/ProgA/arduino-cli.yaml", config(a));

    const KeepOutcome outcome = keepPlanned(plan, config(a), at(2026, 12, 16, 10, 0, 0));

    EXPECT_EQ(outcome.kind, KeepOutcome::Kind::BackedUp);
    EXPECT_EQ(test::bytesAt(a + "/arduino-cli.yaml"), config(a));
    EXPECT_EQ(backups(), std::vector<std::string>{"arduino-cli.yaml.sauvegarde-20261216-100000"});
    EXPECT_EQ(test::bytesAt(ideDir + "/arduino-cli.yaml.sauvegarde-20261216-100000"), old);
    EXPECT_TRUE(backups(a).empty());
}

TEST_F(Keep, NothingToKeep) {
    // No IDE file yet.
    EXPECT_EQ(keep(config(b)).kind, KeepOutcome::Kind::NoIdeFile);
    // The IDE's file is its program's copy as it stands.
    world.makeFile("ide/arduino-cli.yaml", config(a));
    EXPECT_EQ(keep(config(b)).kind, KeepOutcome::Kind::Unchanged);
    // What is published is what the IDE's file already holds, whoever it belongs to.
    world.makeFile("ide/arduino-cli.yaml", "locale: fr\n");
    EXPECT_EQ(keep("locale: fr\n").kind, KeepOutcome::Kind::Unchanged);
    EXPECT_TRUE(backups().empty());
    EXPECT_EQ(test::bytesAt(a + "/arduino-cli.yaml"), config(a));
}

TEST_F(Keep, AConfigurationOfNoProgramIsBackedUpOnceWithItsPermissions) {
    const struct {
        const char* what;
        std::string ide;
    } cases[] = {
        {"the configuration from before the tool", config("/home/u/Arduino")},
        {"user outside the applications folder", config(world.text("Ailleurs/ProgA"))},
        {"user inside, without a copy", config(applis + "/Famille")},
        {"a file the rewrite cannot read", "directories: [\n"},
        {"no directories", "locale: fr\n"},
    };
    int second = 0;
    for (const auto& c : cases) {
        for (const std::string& old : backups())
            removeFile(ideDir + "/" + old);
        world.makeFile("ide/arduino-cli.yaml", c.ide);
        test::setBits(ideFile, fs::perms::owner_read | fs::perms::owner_write);
        const std::tm when = at(2026, 12, 16, 10, 0, ++second);

        const KeepOutcome first = keep(config(b), when);

        EXPECT_EQ(first.kind, KeepOutcome::Kind::BackedUp) << c.what;
        const std::string name = backupName("arduino-cli.yaml", when);
        EXPECT_EQ(backups(), std::vector<std::string>{name}) << c.what;
        EXPECT_EQ(test::bytesAt(ideDir + "/" + name), c.ide) << c.what;
#ifndef _WIN32 // Windows keeps no permission bits
        EXPECT_EQ(test::bitsOf(ideDir + "/" + name), fs::perms::owner_read | fs::perms::owner_write)
            << c.what;
#endif
        EXPECT_EQ(test::bytesAt(a + "/arduino-cli.yaml"), config(a)) << c.what;
        EXPECT_EQ(test::bytesAt(b + "/arduino-cli.yaml"), config(b)) << c.what;

        // The same bytes again, later: the backup already there is enough.
        const KeepOutcome again = keep(config(b), at(2026, 12, 17, 8, 0, 0));
        EXPECT_EQ(again.kind, KeepOutcome::Kind::AlreadyBackedUp) << c.what;
        EXPECT_EQ(backups(), std::vector<std::string>{name}) << c.what;
    }
}

TEST_F(Keep, BackupsInTheSameSecondGetNamesOfTheirOwn) {
    const std::tm when = at(2026, 10, 25, 2, 30, 0); // a local time that repeats
    // Whatever stands at the first name (a folder) is left alone. Each later backup is
    // named one second after the newest, so that the name order is the order they were
    // made in.
    world.makeDir("ide/arduino-cli.yaml.sauvegarde-20261025-023000");
    const std::string contents[] = {config("/home/u/Arduino"), config("/home/u/Autre"),
                                    "locale: fr\n"};
    const std::string names[] = {"arduino-cli.yaml.sauvegarde-20261025-023001",
                                 "arduino-cli.yaml.sauvegarde-20261025-023002",
                                 "arduino-cli.yaml.sauvegarde-20261025-023003"};
    std::vector<std::string> expected{"arduino-cli.yaml.sauvegarde-20261025-023000"};
    for (int i = 0; i < 3; ++i) {
        world.makeFile("ide/arduino-cli.yaml", contents[i]);
        const KeepOutcome outcome = keep(config(b), when);
        ASSERT_EQ(outcome.kind, KeepOutcome::Kind::BackedUp);
        EXPECT_EQ(pathText(outcome.path), ideDir + "/" + names[i]);
        EXPECT_EQ(test::bytesAt(ideDir + "/" + names[i]), contents[i]);
        expected.push_back(names[i]);
    }
    EXPECT_EQ(backups(), expected);
    EXPECT_TRUE(fs::is_directory(test::pathOf(ideDir + "/" + expected[0])));
}

// The local time a backup is stamped with is the clock's, and clocks move: a laptop
// that travels (a move at 10:00 in Tokyo is 02:00 in Paris), the hour that repeats when
// summer time ends, a clock set ahead once and put right. The backup made last must still
// be the newest, the last in name order, and the one compared for "the same bytes again".
TEST_F(Keep, TheBackupMadeLastIsTheNewestWhateverTheClockSays) {
    const struct {
        const char* what;
        std::tm when;
        const char* name;
    } steps[] = {
        {"in Tokyo", at(2026, 12, 18, 10, 0, 0), "arduino-cli.yaml.sauvegarde-20261218-100000"},
        {"then in Paris, 8 hours behind", at(2026, 12, 18, 2, 5, 0),
         "arduino-cli.yaml.sauvegarde-20261218-100001"},
        {"the clock set ahead", at(2030, 1, 1, 0, 0, 0),
         "arduino-cli.yaml.sauvegarde-20300101-000000"},
        {"the clock put right", at(2026, 12, 19, 9, 0, 0),
         "arduino-cli.yaml.sauvegarde-20300101-000001"},
        {"a year's last second", at(2030, 1, 1, 0, 0, 0),
         "arduino-cli.yaml.sauvegarde-20300101-000002"},
    };
    std::vector<std::string> made;
    int i = 0;
    for (const auto& step : steps) {
        const std::string ide = config("/home/u/Arduino") + "# " + std::to_string(++i) + "\n";
        world.makeFile("ide/arduino-cli.yaml", ide);
        const KeepOutcome outcome = keep(config(b), step.when);
        ASSERT_EQ(outcome.kind, KeepOutcome::Kind::BackedUp) << step.what;
        EXPECT_EQ(pathText(outcome.path), ideDir + "/" + step.name) << step.what;
        made.push_back(step.name);
        EXPECT_EQ(backups(), made) << step.what << ": name order is the order they were made";
        const auto newest = newestBackup(toFsPath(ideFile));
        ASSERT_TRUE(newest) << step.what;
        EXPECT_EQ(pathText(*newest), ideDir + "/" + step.name) << step.what;
    }
    // The newest holds the IDE's bytes now: kept once, whatever the clock says.
    EXPECT_EQ(keep(config(b), at(2020, 1, 1, 0, 0, 0)).kind, KeepOutcome::Kind::AlreadyBackedUp);
    EXPECT_EQ(backups(), made);

    // A day, a month and a year end: the second after is on the next calendar day.
    world.makeFile("ide/arduino-cli.yaml", "locale: de\n");
    for (const std::string& old : backups())
        removeFile(ideDir + "/" + old);
    world.makeFile("ide/arduino-cli.yaml.sauvegarde-20281231-235959", "older\n");
    const KeepOutcome rolled = keep(config(b), at(2028, 12, 31, 23, 0, 0));
    EXPECT_EQ(pathText(rolled.path), ideDir + "/arduino-cli.yaml.sauvegarde-20290101-000000");
    world.makeFile("ide/arduino-cli.yaml", "locale: it\n");
    world.makeFile("ide/arduino-cli.yaml.sauvegarde-20280228-235959-3", "older\n");
    removeFile(ideDir + "/arduino-cli.yaml.sauvegarde-20281231-235959");
    removeFile(ideDir + "/arduino-cli.yaml.sauvegarde-20290101-000000");
    const KeepOutcome leap = keep(config(b), at(2028, 2, 1, 0, 0, 0));
    EXPECT_EQ(pathText(leap.path), ideDir + "/arduino-cli.yaml.sauvegarde-20280229-000000");
}

TEST_F(Keep, ABackupThatCannotBeWrittenThrowsAndChangesNothing) {
    ORVELIN_NEEDS_FILE_SIZE_LIMIT();
    world.makeFile("ide/arduino-cli.yaml", config("/home/u/Arduino"));
    const auto before = test::treeSnapshot(world.root());
    {
        test::FileSizeLimit limit(16);
        EXPECT_THROW(keep(config(b)), FileError);
    }
    const auto after = test::treeSnapshot(world.root());
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
}

TEST_F(Keep, AFolderAtTheCopysPlaceIsNoCopy) {
    world.makeFile("ide/arduino-cli.yaml", config(a, "locale: fr\n"));
    removeFile(a + "/arduino-cli.yaml");
    world.makeDir("Applis/Famille/ProgA/arduino-cli.yaml");
    EXPECT_EQ(keep(config(b)).kind, KeepOutcome::Kind::BackedUp);
}

TEST_F(Keep, AProgramCopyThatCannotBeWrittenThrowsAndChangesNothing) {
    ORVELIN_NEEDS_FILE_SIZE_LIMIT();
    world.makeFile("ide/arduino-cli.yaml", config(a, "locale: fr\n"));
    const auto before = test::treeSnapshot(world.root());
    {
        // Writes past a few bytes fail, for root too.
        test::FileSizeLimit limit(16);
        EXPECT_THROW(keep(config(b)), FileError);
    }
    const auto after = test::treeSnapshot(world.root());
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
}

// The whole reopening of program B, or of A itself, after the IDE changed A's settings.
class KeepOnReopen : public Keep {
protected:
    void SetUp() override {
        Keep::SetUp();
        world.makeDir("Applis/Famille/ProgA/Docs");
        world.makeDir("Applis/ProgB/Docs");
    }

    // "Oui" on the program folder; the IDE's stand-in it starts has ended afterwards.
    ReopenOutcome reopen(const std::string& program) {
        const ReopenOutcome outcome = reopenProgram(reopenRequest(program));
        EXPECT_EQ(world.startsEnded("arduino-ide"), "");
        return outcome;
    }
};

TEST_F(KeepOnReopen, AnotherProgramKeepsTheChangesOfTheOneBefore) {
    const std::string changed = config(a, "network:\n  proxy: http://proxy:3128\n");
    world.makeFile("ide/arduino-cli.yaml", changed);

    const ReopenOutcome outcome = reopen(b);

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(test::bytesAt(a + "/arduino-cli.yaml"), changed);
    EXPECT_EQ(test::bytesAt(ideFile), config(b));
    EXPECT_TRUE(backups().empty());
    ASSERT_EQ(backups(a).size(), 1u);
    EXPECT_EQ(test::bytesAt(a + "/" + backups(a)[0]), config(a));

    // The same again with nothing changed: quiet, no file added.
    const auto before = snapshot();
    ASSERT_TRUE(reopen(b).done);
    const auto after = snapshot();
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
}

TEST_F(KeepOnReopen, TheSameProgramKeepsItsOwnChanges) {
    const std::string changed = config(a, "network:\n  proxy: http://proxy:3128\n");
    world.makeFile("ide/arduino-cli.yaml", changed);

    const ReopenOutcome outcome = reopen(a);

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(test::bytesAt(a + "/arduino-cli.yaml"), changed);
    EXPECT_EQ(test::bytesAt(ideFile), changed);
    EXPECT_TRUE(backups().empty());
    ASSERT_EQ(backups(a).size(), 1u);
    EXPECT_EQ(test::bytesAt(a + "/" + backups(a)[0]), config(a));
}

TEST_F(KeepOnReopen, PublishesNothingWhenTheBackupCannotBeWritten) {
    ORVELIN_NEEDS_FILE_SIZE_LIMIT();
    const std::string before = config("/home/u/Arduino");
    world.makeFile("ide/arduino-cli.yaml", before);
    const auto earlier = snapshot();

    ReopenOutcome outcome;
    {
        test::FileSizeLimit limit(16);
        outcome = reopen(b);
    }

    // The change's journal, written before the backup, is the first write the limit
    // stops.
    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.message.starts_with("Erreur : impossible d'écrire le journal « "))
        << outcome.message;
    const auto after = snapshot();
    EXPECT_EQ(earlier, after) << test::snapshotDifference(earlier, after);
    EXPECT_EQ(world.startedOnlyAtBarrier("xdg-open"), "");
}

} // namespace
