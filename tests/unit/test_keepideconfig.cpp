// Nothing of the IDE's configuration is lost when another program's configuration is
// published over it: the file is written into the copy of the program that owns it
// (same data, same user), whose earlier bytes are kept beside it, or backed up once
// beside itself. The keep step is an effect of the change engine, applied with its
// journal as an operation applies it. Real files in a fresh world each.

#include "support/TestSupport.h"
#include "workspace/change/Change.h"
#include "workspace/change/Keep.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Journal.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTest>

#include <filesystem>
#include <memory>
#include <string>

using namespace orvelin;
namespace fs = std::filesystem;
using test::TestWorld;

namespace {

std::string s(const QString& q) {
    return q.toStdString();
}

QByteArray config(const QString& user, const QByteArray& more = {}) {
    return "directories:\n  data: /cartes/avr\n  user: " + user.toUtf8() + "\n" + more;
}

fs::perms bits(const QString& file) {
    return fs::status(toFsPath(file.toStdString())).permissions();
}

std::tm at(int year, int month, int day, int hour, int minute, int second) {
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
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
// copy, and the IDE's folder.
class Keep : public ::testing::Test {
protected:
    TestWorld world;
    QString applis, ideDir, ideFile, a, b;

    void SetUp() override {
        applis = world.makeDir("Applis");
        a = world.makeDir("Applis/Famille/ProgA");
        b = world.makeDir("Applis/ProgB");
        world.makeFile("Applis/Famille/ProgA/arduino-cli.yaml", config(a));
        world.makeFile("Applis/ProgB/arduino-cli.yaml", config(b));
        ideDir = world.makeDir("ide");
        ideFile = ideDir + "/arduino-cli.yaml";
    }

    QByteArray bytes(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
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

    KeepOutcome keep(const QByteArray& incoming, std::tm when = at(2026, 12, 16, 10, 0, 0)) {
        return keepPlanned(planKeep(toFsPath(s(ideFile)), s(applis), "arduino-cli.yaml"),
                           incoming.toStdString(), when);
    }

    // The last keep step's journal, to take it back as a failure after it would.
    std::unique_ptr<Journal> journal;

    QStringList backups(const QString& folder = {}) const {
        return QDir(folder.isEmpty() ? ideDir : folder)
            .entryList({"arduino-cli.yaml.sauvegarde-*"}, QDir::AllEntries | QDir::Hidden);
    }
};

TEST_F(Keep, OwningProgramIsFoundAtAnyDepthInsideTheApplicationsFolder) {
    const std::string cwd = s(world.path("Applis/Famille"));
    const auto owner = [&](const QString& user, const QString& data = "/cartes/avr") {
        const QByteArray ide = "directories:\n  data: " + data.toUtf8() +
                               "\n  user: " + user.toUtf8() + "\nlocale: de\n";
        const auto copy = owningProgramCopy(s(ide), s(applis), "arduino-cli.yaml", cwd);
        return copy ? fromFsPath(*copy) : std::string("<none>");
    };
    const std::string copyA = s(a + "/arduino-cli.yaml");
    EXPECT_EQ(owner(a), copyA);
    EXPECT_EQ(owner(a + "/"), copyA);
    EXPECT_EQ(owner(applis + "/./Famille//ProgA"), copyA);
    EXPECT_EQ(owner(applis + "/Autre/../Famille/ProgA"), copyA);
    EXPECT_EQ(owner("ProgA"), copyA) << "relative to the current folder";
    EXPECT_EQ(owner(a, "/cartes/./avr/"), copyA) << "the same data, written another way";
    EXPECT_EQ(owner(b), s(b + "/arduino-cli.yaml"));
    EXPECT_EQ(owner(applis), "<none>") << "the applications folder itself";
    EXPECT_EQ(owner(applis + "/Famille"), "<none>") << "no copy there";
    EXPECT_EQ(owner(world.path("Ailleurs/ProgA")), "<none>");
    EXPECT_EQ(owner(applis + "x/ProgA"), "<none>") << "a folder whose name only starts alike";
    EXPECT_EQ(owner(a, "/cartes/esp32"), "<none>") << "another board version than the copy's";
    EXPECT_EQ(owningProgramCopy("directories: [", s(applis), "arduino-cli.yaml", cwd),
              std::nullopt);
    EXPECT_EQ(owningProgramCopy("board_manager: {}\n", s(applis), "arduino-cli.yaml", cwd),
              std::nullopt);
    EXPECT_EQ(owningProgramCopy("directories:\n  user: " + s(a) + "\n", s(applis),
                                "arduino-cli.yaml", cwd),
              std::nullopt)
        << "no data";

    // A copy whose user names another folder (a moved sketchbook, a copy edited by hand).
    world.makeFile("Applis/ProgB/arduino-cli.yaml", config(a));
    EXPECT_EQ(owner(b), "<none>");
    // The copy's own folders reached through links are the same folders.
    const QString linked = world.path("lien-applis");
    ASSERT_TRUE(QFile::link(applis, linked));
    world.makeFile("Applis/ProgB/arduino-cli.yaml", config(linked + "/ProgB"));
    EXPECT_EQ(owner(b), s(b + "/arduino-cli.yaml"));
    EXPECT_EQ(owner(linked + "/ProgB"), s(linked + "/ProgB/arduino-cli.yaml"));
}

TEST_F(Keep, ChangesOfTheOwnerGoIntoItsCopyWhoseEarlierBytesAreKeptBesideIt) {
    const QByteArray changed = config(a, "board_manager:\n  additional_urls:\n    - https://x\n");
    world.makeFile("ide/arduino-cli.yaml", changed);
    // The IDE's file is private, the copy readable by all: the copy does not stay wider.
    QFile::setPermissions(ideFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    const QString copyA = a + "/arduino-cli.yaml";
    QFile::setPermissions(copyA, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                     QFileDevice::ReadGroup | QFileDevice::ReadOther);
    const auto before = test::treeSnapshot(world.root());
    const std::tm when = at(2026, 12, 16, 10, 0, 0);

    const KeepOutcome outcome = keep(config(b), when);

    EXPECT_EQ(outcome.kind, KeepOutcome::Kind::IntoProgram);
    EXPECT_EQ(fromFsPath(outcome.path), s(copyA));
    EXPECT_EQ(bytes(copyA), changed);
    EXPECT_EQ(bits(copyA), fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(bytes(ideFile), changed);
    EXPECT_EQ(bytes(b + "/arduino-cli.yaml"), config(b));
    EXPECT_TRUE(backups().isEmpty());
    const QString kept = "arduino-cli.yaml.sauvegarde-20261216-100000";
    EXPECT_EQ(backups(a), QStringList{kept});
    EXPECT_EQ(bytes(a + "/" + kept), config(a));
    EXPECT_EQ(bits(a + "/" + kept), fs::perms::owner_read | fs::perms::owner_write |
                                        fs::perms::group_read | fs::perms::others_read);
    // Only A's copy changed, and its backup appeared.
    auto after = test::treeSnapshot(world.root());
    after.erase("Applis/Famille/ProgA/arduino-cli.yaml");
    after.erase("Applis/Famille/ProgA/" + s(kept));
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
    const QByteArray old = config(a, "locale: de\n");
    world.makeFile("ide/arduino-cli.yaml", old);
    QDir(a).removeRecursively();
    const KeepPlan plan = planKeep(toFsPath(s(ideFile)), s(applis), "arduino-cli.yaml");
    EXPECT_EQ(plan.owner, std::nullopt);
    world.makeFile("Applis/Famille/ProgA/arduino-cli.yaml", config(a));

    const KeepOutcome outcome = keepPlanned(plan, s(config(a)), at(2026, 12, 16, 10, 0, 0));

    EXPECT_EQ(outcome.kind, KeepOutcome::Kind::BackedUp);
    EXPECT_EQ(bytes(a + "/arduino-cli.yaml"), config(a));
    EXPECT_EQ(backups(), QStringList{"arduino-cli.yaml.sauvegarde-20261216-100000"});
    EXPECT_EQ(bytes(ideDir + "/arduino-cli.yaml.sauvegarde-20261216-100000"), old);
    EXPECT_TRUE(backups(a).isEmpty());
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
    EXPECT_TRUE(backups().isEmpty());
    EXPECT_EQ(bytes(a + "/arduino-cli.yaml"), config(a));
}

TEST_F(Keep, AConfigurationOfNoProgramIsBackedUpOnceWithItsPermissions) {
    const struct {
        const char* what;
        QByteArray ide;
    } cases[] = {
        {"the configuration from before the tool", config("/home/u/Arduino")},
        {"user outside the applications folder", config(world.path("Ailleurs/ProgA"))},
        {"user inside, without a copy", config(applis + "/Famille")},
        {"a file the rewrite cannot read", "directories: [\n"},
        {"no directories", "locale: fr\n"},
    };
    int second = 0;
    for (const auto& c : cases) {
        for (const QString& old : backups())
            QFile::remove(ideDir + "/" + old);
        world.makeFile("ide/arduino-cli.yaml", c.ide);
        QFile::setPermissions(ideFile, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        const std::tm when = at(2026, 12, 16, 10, 0, ++second);

        const KeepOutcome first = keep(config(b), when);

        EXPECT_EQ(first.kind, KeepOutcome::Kind::BackedUp) << c.what;
        const QString name = QString::fromStdString(backupName("arduino-cli.yaml", when));
        EXPECT_EQ(backups(), QStringList{name}) << c.what;
        EXPECT_EQ(bytes(ideDir + "/" + name), c.ide) << c.what;
        EXPECT_EQ(QFile::permissions(ideDir + "/" + name),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser)
            << c.what;
        EXPECT_EQ(bytes(a + "/arduino-cli.yaml"), config(a)) << c.what;
        EXPECT_EQ(bytes(b + "/arduino-cli.yaml"), config(b)) << c.what;

        // The same bytes again, later: the backup already there is enough.
        const KeepOutcome again = keep(config(b), at(2026, 12, 17, 8, 0, 0));
        EXPECT_EQ(again.kind, KeepOutcome::Kind::AlreadyBackedUp) << c.what;
        EXPECT_EQ(backups(), QStringList{name}) << c.what;
    }
}

TEST_F(Keep, BackupsInTheSameSecondGetNamesOfTheirOwn) {
    const std::tm when = at(2026, 10, 25, 2, 30, 0); // a local time that repeats
    // Whatever stands at the first name (a folder) is left alone. Each later backup is
    // named one second after the newest, so that the name order is the order they were
    // made in.
    world.makeDir("ide/arduino-cli.yaml.sauvegarde-20261025-023000");
    const QByteArray contents[] = {config("/home/u/Arduino"), config("/home/u/Autre"),
                                   "locale: fr\n"};
    const QString names[] = {"arduino-cli.yaml.sauvegarde-20261025-023001",
                             "arduino-cli.yaml.sauvegarde-20261025-023002",
                             "arduino-cli.yaml.sauvegarde-20261025-023003"};
    QStringList expected{"arduino-cli.yaml.sauvegarde-20261025-023000"};
    for (int i = 0; i < 3; ++i) {
        world.makeFile("ide/arduino-cli.yaml", contents[i]);
        const KeepOutcome outcome = keep(config(b), when);
        ASSERT_EQ(outcome.kind, KeepOutcome::Kind::BackedUp);
        EXPECT_EQ(fromFsPath(outcome.path), s(ideDir + "/" + names[i]));
        EXPECT_EQ(bytes(ideDir + "/" + names[i]), contents[i]);
        expected << names[i];
    }
    EXPECT_EQ(backups(), expected);
    EXPECT_TRUE(QFileInfo(ideDir + "/" + expected[0]).isDir());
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
    QStringList made;
    int i = 0;
    for (const auto& step : steps) {
        const QByteArray ide = config("/home/u/Arduino") + "# " + QByteArray::number(++i) + "\n";
        world.makeFile("ide/arduino-cli.yaml", ide);
        const KeepOutcome outcome = keep(config(b), step.when);
        ASSERT_EQ(outcome.kind, KeepOutcome::Kind::BackedUp) << step.what;
        EXPECT_EQ(fromFsPath(outcome.path), s(ideDir + "/" + step.name)) << step.what;
        made << step.name;
        EXPECT_EQ(backups(), made) << step.what << ": name order is the order they were made";
        const auto newest = newestBackup(toFsPath(s(ideFile)));
        ASSERT_TRUE(newest) << step.what;
        EXPECT_EQ(fromFsPath(*newest), s(ideDir + "/" + step.name)) << step.what;
    }
    // The newest holds the IDE's bytes now: kept once, whatever the clock says.
    EXPECT_EQ(keep(config(b), at(2020, 1, 1, 0, 0, 0)).kind, KeepOutcome::Kind::AlreadyBackedUp);
    EXPECT_EQ(backups(), made);

    // A day, a month and a year end: the second after is on the next calendar day.
    world.makeFile("ide/arduino-cli.yaml", "locale: de\n");
    for (const QString& old : backups())
        QFile::remove(ideDir + "/" + old);
    world.makeFile("ide/arduino-cli.yaml.sauvegarde-20281231-235959", "older\n");
    const KeepOutcome rolled = keep(config(b), at(2028, 12, 31, 23, 0, 0));
    EXPECT_EQ(fromFsPath(rolled.path),
              s(ideDir + "/arduino-cli.yaml.sauvegarde-20290101-000000"));
    world.makeFile("ide/arduino-cli.yaml", "locale: it\n");
    world.makeFile("ide/arduino-cli.yaml.sauvegarde-20280228-235959-3", "older\n");
    QFile::remove(ideDir + "/arduino-cli.yaml.sauvegarde-20281231-235959");
    QFile::remove(ideDir + "/arduino-cli.yaml.sauvegarde-20290101-000000");
    const KeepOutcome leap = keep(config(b), at(2028, 2, 1, 0, 0, 0));
    EXPECT_EQ(fromFsPath(leap.path), s(ideDir + "/arduino-cli.yaml.sauvegarde-20280229-000000"));
}

TEST_F(Keep, ABackupThatCannotBeWrittenThrowsAndChangesNothing) {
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
    QFile::remove(a + "/arduino-cli.yaml");
    world.makeDir("Applis/Famille/ProgA/arduino-cli.yaml");
    EXPECT_EQ(keep(config(b)).kind, KeepOutcome::Kind::BackedUp);
}

TEST_F(Keep, AProgramCopyThatCannotBeWrittenThrowsAndChangesNothing) {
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
        world.addRecordingTool("xdg-open");
    }

    ReopenOutcome reopen(const QString& program) {
        return reopenProgram({s(program + "/arduino-cli.yaml"), s(ideDir), s(program + "/Docs"),
                              s(program), s(applis), s(world.path("Cartes")),
                              s(world.path("fakebin/arduino-ide"))});
    }
};

TEST_F(KeepOnReopen, AnotherProgramKeepsTheChangesOfTheOneBefore) {
    const QByteArray changed = config(a, "network:\n  proxy: http://proxy:3128\n");
    world.makeFile("ide/arduino-cli.yaml", changed);

    const ReopenOutcome outcome = reopen(b);

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(bytes(a + "/arduino-cli.yaml"), changed);
    EXPECT_EQ(bytes(ideFile), config(b));
    EXPECT_TRUE(backups().isEmpty());
    ASSERT_EQ(backups(a).size(), 1);
    EXPECT_EQ(bytes(a + "/" + backups(a)[0]), config(a));

    // The same again with nothing changed: quiet, no file added.
    const auto before = test::treeSnapshot(world.root(), {"fakebin"});
    ASSERT_TRUE(reopen(b).done);
    const auto after = test::treeSnapshot(world.root(), {"fakebin"});
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
}

TEST_F(KeepOnReopen, TheSameProgramKeepsItsOwnChanges) {
    const QByteArray changed = config(a, "network:\n  proxy: http://proxy:3128\n");
    world.makeFile("ide/arduino-cli.yaml", changed);

    const ReopenOutcome outcome = reopen(a);

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(bytes(a + "/arduino-cli.yaml"), changed);
    EXPECT_EQ(bytes(ideFile), changed);
    EXPECT_TRUE(backups().isEmpty());
    ASSERT_EQ(backups(a).size(), 1);
    EXPECT_EQ(bytes(a + "/" + backups(a)[0]), config(a));
}

TEST_F(KeepOnReopen, PublishesNothingWhenTheBackupCannotBeWritten) {
    const QByteArray before = config("/home/u/Arduino");
    world.makeFile("ide/arduino-cli.yaml", before);
    const auto snapshot = test::treeSnapshot(world.root(), {"fakebin"});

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
    const auto after = test::treeSnapshot(world.root(), {"fakebin"});
    EXPECT_EQ(snapshot, after) << test::snapshotDifference(snapshot, after);
    EXPECT_EQ(world.startedOnlyAtBarrier("xdg-open").toStdString(), "");
}

} // namespace
