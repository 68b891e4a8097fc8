// The eleven ways a configuration was lost or misdirected by creating, reopening
// ("Oui") or moving a program, each shown with real files: the change engine plans every
// write as it will meet it, keeps every byte-set it replaces, and takes a failure back.

#include "support/TestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Moving.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <string>

using namespace orvelin;
using test::TestWorld;
namespace fs = std::filesystem;

namespace {

std::string s(const QString& q) {
    return q.toStdString();
}

QByteArray config(const QString& data, const QString& user, const QByteArray& more = {}) {
    return "directories:\n  data: " + data.toUtf8() + "\n  user: " + user.toUtf8() + "\n" + more;
}

fs::perms bits(const QString& file) {
    return fs::status(toFsPath(file.toStdString())).permissions();
}

void setBits(const QString& file, fs::perms p) {
    fs::permissions(toFsPath(file.toStdString()), p);
}

constexpr fs::perms kReadOnly =
    fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read;

// Board versions V1 and V2; program A on V1 with a sketch, its copy published in the
// IDE's file; the stand-in IDE and file manager.
class NothingLost : public ::testing::Test {
public:
    TestWorld world;
    QString applis, cartes, ideDir, ideFile, ide, a, copyA;

    void SetUp() override {
        cartes = world.makeDir("Cartes");
        world.makeDir("Cartes/V1");
        world.makeDir("Cartes/V2");
        applis = world.makeDir("Applis");
        a = world.makeDir("Applis/ProgA");
        world.makeFile("Applis/ProgA/Docs/ProgA_v1/ProgA_v1.ino", "//v1");
        copyA = world.makeFile("Applis/ProgA/arduino-cli.yaml", config(cartes + "/V1", a));
        ideDir = world.makeDir("ide");
        ideFile = world.makeFile("ide/arduino-cli.yaml", config(cartes + "/V1", a));
        ide = world.useFakeIde(ideFile);
        world.addRecordingTool("xdg-open");
    }

    CreationRequest request(const QString& prog, const QString& selection = "V2",
                            const QString& typed = {}) const {
        CreationRequest r;
        r.selection = s(selection);
        r.typedBoardName = s(typed);
        r.CartesPath = s(cartes);
        r.RepertApplis = s(applis);
        r.NomProg = s(prog);
        r.YamlFile = s(ideFile);
        r.YamlPath = s(ideDir);
        r.YamlName = "arduino-cli.yaml";
        r.PathExe = s(ide);
        r.Datjour = "16/12/2026";
        return r;
    }

    ReopenRequest reopenRequest(const QString& program) const {
        return {s(program + "/arduino-cli.yaml"),
                s(ideDir),
                s(program + "/Docs"),
                s(program),
                s(applis),
                s(cartes),
                s(ide)};
    }

    QByteArray bytes(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

    QStringList backups(const QString& folder) const {
        return QDir(folder).entryList({"*.sauvegarde-*"}, QDir::AllEntries, QDir::Name);
    }

    // The bytes of the newest backup in folder: by the stamp of its name, then by its
    // number ("-2", "-3"… after the plain name of the same second).
    QByteArray newestBackup(const QString& folder) const {
        QStringList names = backups(folder);
        const auto key = [](const QString& name) {
            const qsizetype at = name.indexOf(".sauvegarde-") + 12;
            const QString rest = name.mid(at + 15);
            return std::make_pair(name.left(at + 15), rest.isEmpty() ? 1 : rest.mid(1).toInt());
        };
        std::sort(names.begin(), names.end(),
                  [&](const QString& x, const QString& y) { return key(x) < key(y); });
        return names.isEmpty() ? QByteArray("<none>") : bytes(folder + "/" + names.last());
    }

    std::map<std::string, std::string> snapshot() const {
        return test::treeSnapshot(world.root(), {"fakebin"});
    }

    void create(const CreationRequest& r) {
        const CreationPlan plan = planCreation(r);
        ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
        const CreationOutcome outcome = applyCreation(plan);
        ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
    }

    void move(const CreationRequest& r) {
        const MovePlan plan = planMove(r);
        ASSERT_TRUE(plan.holds()) << plan.ErrMsg;
        const CreationOutcome outcome = applyMove(plan);
        ASSERT_EQ(outcome.result, CreationOutcome::Result::Started) << outcome.message;
    }
};

// 1. A's copy is a link to the IDE's file: publishing B would write through it, and A's
// configuration would be on no file. Refused before anything is made, naming both.
TEST_F(NothingLost, ACopyLinkedToTheIdesFileIsRefusedNamingBoth) {
    const QByteArray state = config(cartes + "/V1", a, "locale: de\n");
    world.makeFile("ide/arduino-cli.yaml", state);
    QFile::remove(copyA);
    ASSERT_TRUE(QFile::link(ideFile, copyA));
    const auto before = snapshot();

    const CreationPlan plan = planCreation(request("ProgB"));
    ASSERT_FALSE(plan.holds());
    EXPECT_NE(plan.ErrMsg.find("« " + s(copyA) + " »"), std::string::npos) << plan.ErrMsg;
    EXPECT_NE(plan.ErrMsg.find("« " + s(ideFile) + " »"), std::string::npos) << plan.ErrMsg;
    const ReopenOutcome reopened = reopenProgram(reopenRequest(a));
    EXPECT_FALSE(reopened.done);
    EXPECT_NE(reopened.message.find("« " + s(copyA) + " »"), std::string::npos) << reopened.message;
    EXPECT_EQ(snapshot(), before) << test::snapshotDifference(before, snapshot());
}

// 2. The board-versions folder was moved; the IDE's file holds A's state and a saved
// preference. Moving A to the version it uses sets `data` to where that version is now,
// keeps the preference, and the IDE's file names the same.
TEST_F(NothingLost, AMoveToTheVersionInUseKeepsTheRepairOfData) {
    const QString moved = world.path("Cartes déplacées");
    ASSERT_TRUE(QDir().rename(cartes, moved));
    world.makeFile("ide/arduino-cli.yaml", config(cartes + "/V1", a, "locale: de\n"));
    CreationRequest r = request("ProgA", "V1");
    r.CartesPath = s(moved);

    move(r);

    const QByteArray expected = config(moved + "/V1", a, "locale: de\n");
    EXPECT_EQ(bytes(copyA), expected);
    EXPECT_EQ(bytes(ideFile), expected);
}

// 3. "Oui" repairs a moved program's `user`: the copy's earlier bytes (a hand edit) are
// kept beside it; and a publication that cannot be made leaves the copy as it was.
TEST_F(NothingLost, OuiKeepsTheCopyItRepairs) {
    const QByteArray edited = config(cartes + "/V1", a, "# réglage à la main\n");
    world.makeFile("Applis/ProgA/arduino-cli.yaml", edited);
    const QString renamed = applis + "/ProgA renommé";
    ASSERT_TRUE(QDir().rename(a, renamed));

    const ReopenOutcome outcome = reopenProgram(reopenRequest(renamed));

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_TRUE(bytes(renamed + "/arduino-cli.yaml").contains(("user: " + renamed).toUtf8()));
    EXPECT_EQ(newestBackup(renamed), edited);
}

// 4. The IDE's file belongs to A, whose copy the user made read-only: creating B goes
// on, A's copy is left as it is, and the IDE's bytes are kept beside the IDE's file.
// 5. "Oui" on B with the IDE's file read-only and A's is refused before anything changes.
TEST_F(NothingLost, AReadOnlyOwnerCopyIsLeftAndItsIdeBytesKeptBesideTheIdesFile) {
    const QByteArray state = config(cartes + "/V1", a, "locale: de\n");
    world.makeFile("ide/arduino-cli.yaml", state);
    const QByteArray frozen = bytes(copyA);
    setBits(copyA, kReadOnly);

    create(request("ProgB"));

    EXPECT_EQ(bytes(copyA), frozen);
    EXPECT_EQ(bits(copyA), kReadOnly);
    EXPECT_EQ(newestBackup(ideDir), state);
    EXPECT_EQ(bytes(ideFile), bytes(applis + "/ProgB/arduino-cli.yaml"));
}

TEST_F(NothingLost, ARefusedOuiLeavesAnotherProgramsCopyAsItWas) {
    world.makeDir("Applis/ProgB/Docs");
    world.makeFile("Applis/ProgB/arduino-cli.yaml", config(cartes + "/V2", applis + "/ProgB"));
    world.makeFile("ide/arduino-cli.yaml", config(cartes + "/V1", a, "locale: de\n"));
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
        const QByteArray earlier = bytes(copyA);
        move(request("ProgA", version));
        EXPECT_EQ(newestBackup(a), earlier) << version;
        // The IDE started by this move has ended before the next one (a running IDE
        // refuses it).
        ASSERT_EQ(world.startsEnded("arduino-ide").toStdString(), "");
    }
}

// 7. A new board version is one plain folder name: "V1/Patch" would be made inside V1's
// data and never offered again. 8. A composed name beside a decomposed folder is that
// folder: no second folder that looks the same.
TEST_F(NothingLost, ANewBoardVersionIsOnePlainFolderNotALookAlike) {
    const QString decomposed =
        QString::fromUtf8("Carte\u00e9t\u00e9").normalized(QString::NormalizationForm_D);
    world.makeDir("Cartes/" + decomposed);
    const auto before = snapshot();
    const struct {
        const char* what;
        QString typed;
    } cases[] = {
        {"nested", "V1/Patch"},
        {"composed look-alike", QString::fromUtf8("Carte\u00e9t\u00e9")},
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
    const QString name = QString(250, QChar('p'));
    const QString prog = world.makeDir("Applis/" + name);
    world.makeFile("Applis/" + name + "/arduino-cli.yaml", config(cartes + "/V1", prog));

    move(request(name, "V2"));

    EXPECT_EQ(bytes(prog + "/arduino-cli.yaml"), config(cartes + "/V2", prog));
}

// 10. The backups a change writes later are measured by its plan: an IDE file whose
// name leaves no room for a backup's is refused before anything is made.
TEST_F(NothingLost, ThePlanMeasuresTheBackupNames) {
    const QString longName = QString(230, QChar('c')) + ".yaml";
    // Of no program: its bytes are kept beside it.
    world.makeFile("ide/" + longName, config("/ailleurs", "/ailleurs/prog"));
    CreationRequest r = request("ProgB");
    r.YamlFile = s(ideDir + "/" + longName);
    r.YamlName = s(longName);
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
    const QByteArray other = config("/ailleurs", "/ailleurs/prog");
    world.makeFile("ide/arduino-cli.yaml", other);
    const QString old = world.makeFile("ide/arduino-cli.yaml.sauvegarde-20200101-000000",
                                       QByteArray(other.size(), 'x'));
    setBits(old, fs::perms::none);

    const ReopenOutcome outcome = reopenProgram(reopenRequest(a));

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(newestBackup(ideDir), other);
    EXPECT_EQ(bytes(ideFile), bytes(copyA));
}

} // namespace
