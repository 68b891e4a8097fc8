// Reopening a program through the core: only a usable configuration is published,
// repaired when the program's folder has moved; a recording "xdg-open" stands for the
// file manager.

#include "support/TestSupport.h"
#include "workspace/files/FileOps.h"
#include "workspace/operations/Reopening.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTest>

#include <string>

using namespace orvelin;
using test::TestWorld;

namespace {

std::string s(const QString& q) {
    return q.toStdString();
}

class Reopen : public ::testing::Test {
protected:
    TestWorld world;
    QString applis, cartes, ideDir, ideFile, prog;

    void SetUp() override {
        applis = world.makeDir("Applis");
        cartes = world.makeDir("Cartes");
        world.makeDir("Cartes/avr_1.8.6");
        prog = world.makeDir("Applis/Blink");
        world.makeDir("Applis/Blink/Docs/Blink_v1");
        ideDir = world.makeDir("ide");
        // The IDE's file already is this program's: nothing else gets kept or backed up.
        ideFile = world.makeFile("ide/arduino-cli.yaml", "placeholder\n");
        world.addRecordingTool("xdg-open");
    }

    void writeCopy(const QByteArray& bytes) {
        world.makeFile("Applis/Blink/arduino-cli.yaml", bytes);
        world.makeFile("ide/arduino-cli.yaml", bytes);
    }

    QByteArray bytes(const QString& file) const {
        QFile f(file);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<absent>");
    }

    ReopenRequest request() const {
        return {s(prog + "/arduino-cli.yaml"),
                s(ideDir),
                s(prog + "/Docs"),
                s(prog),
                s(applis),
                s(cartes),
                s(world.path("fakebin/arduino-ide"))};
    }

    QStringList opened() const {
        QStringList all;
        for (const QStringList& call : world.callsOf("xdg-open"))
            all << call;
        return all;
    }
};

TEST_F(Reopen, APlainCopyIsPublishedAsItIs) {
    // A comment and an odd layout stay: nothing needs setting.
    const QByteArray copy = "# mes réglages\ndirectories:\n    user: " + prog.toUtf8() +
                            "\n    data: " + cartes.toUtf8() + "/avr_1.8.6\nlocale:   fr\n";
    writeCopy(copy);
    world.makeFile("ide/arduino-cli.yaml", "directories: {data: /x, user: /y}\n");
    QFile::remove(ideDir + "/arduino-cli.yaml");

    test::StreamCapture out(1);
    const ReopenOutcome outcome = reopenProgram(request());

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(bytes(ideFile), copy);
    EXPECT_EQ(bytes(prog + "/arduino-cli.yaml"), copy);
    EXPECT_FALSE(out.text().contains("remis sur")) << s(out.text());
    QTRY_COMPARE(opened(), QStringList{prog + "/Docs"});
}

TEST_F(Reopen, AFolderThatCannotBeShownLeavesTheCopyPublishedAndSaysSo) {
    const QByteArray copy = "directories:\n  data: " + cartes.toUtf8() + "/avr_1.8.6\n  user: " +
                            prog.toUtf8() + "\n";
    writeCopy(copy);
    world.makeFile("ide/arduino-cli.yaml", "directories: {data: /x, user: /y}\n");
    // No file manager anywhere on PATH.
    qputenv("PATH", QFile::encodeName(world.makeDir("vide")));

    test::StreamCapture out(1);
    const ReopenOutcome outcome = reopenProgram(request());

    EXPECT_FALSE(outcome.done);
    EXPECT_TRUE(outcome.published);
    EXPECT_TRUE(outcome.message.starts_with("Erreur : ")) << outcome.message;
    EXPECT_EQ(bytes(ideFile), copy);
}

TEST_F(Reopen, AMovedProgramGetsItsFolderBackAsUser) {
    // The applications folder was renamed since: user and data name folders that are gone.
    writeCopy("board_manager:\n  additional_urls: []\n"
              "directories:\n  data: /ancien/Cartes/avr_1.8.6\n  user: /ancien/Applis/Blink\n"
              "daemon:\n  port: \"50051\"\n");
    const QByteArray expected = "board_manager:\n  additional_urls: []\ndaemon:\n  port: '50051'\n"
                                "directories:\n  data: " +
                                cartes.toUtf8() + "/avr_1.8.6\n  user: " + prog.toUtf8() + "\n";

    test::StreamCapture out(1);
    const ReopenOutcome outcome = reopenProgram(request());

    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(bytes(prog + "/arduino-cli.yaml"), expected);
    EXPECT_EQ(bytes(ideFile), expected);
    const QString trace = out.text();
    EXPECT_TRUE(trace.contains("user de " + prog +
                               "/arduino-cli.yaml remis sur le dossier du "
                               "programme : " +
                               prog + "\n"))
        << s(trace);
    EXPECT_TRUE(trace.contains("data de " + prog +
                               "/arduino-cli.yaml remis sur la version de "
                               "carte : " +
                               cartes + "/avr_1.8.6\n"))
        << s(trace);
}

TEST_F(Reopen, DataIsLeftAloneUnlessItsFolderIsGoneAndAnotherIsThere) {
    const struct {
        const char* what;
        QString data;
    } cases[] = {
        {"a folder that is still there", world.makeDir("Ailleurs/avr_1.8.6")},
        {"gone, and no board version of that name", "/ancien/Cartes/esp32_3.0"},
    };
    for (const auto& c : cases) {
        const QByteArray copy =
            "directories:\n  data: " + c.data.toUtf8() + "\n  user: " + prog.toUtf8() + "\n";
        writeCopy(copy);
        const ReopenOutcome outcome = reopenProgram(request());
        ASSERT_TRUE(outcome.done) << c.what << ": " << outcome.message;
        EXPECT_EQ(bytes(ideFile), copy) << c.what;
    }
}

TEST_F(Reopen, AUserNamingTheProgramAnotherWayIsNoMove) {
    // Through a link to the applications folder: the same folder.
    QVERIFY(QFile::link(applis, world.path("Lien")));
    const QByteArray copy =
        "directories:\n  data: /x\n  user: " + world.path("Lien/Blink/").toUtf8() + "\n";
    writeCopy(copy);
    ASSERT_TRUE(reopenProgram(request()).done);
    EXPECT_EQ(bytes(ideFile), copy);
}

TEST_F(Reopen, AnUnusableCopyIsRefusedAndNothingPublished) {
    const struct {
        const char* what;
        QByteArray copy;
        std::string reason;
    } cases[] = {
        {"no directories", "board_manager:\n  additional_urls: []\n",
         "entrée « directories » absente de la configuration"},
        {"directories not a mapping", "directories: /x\n",
         "l'entrée « directories » n'est pas un dictionnaire (ligne 1, colonne 14)"},
        {"not YAML", "directories:\n  data: [x\n", "YAML invalide"},
        {"not UTF-8", "directories:\n  data: \xff\n", "UTF-8"},
    };
    for (const auto& c : cases) {
        world.makeFile("Applis/Blink/arduino-cli.yaml", c.copy);
        world.makeFile("ide/arduino-cli.yaml", "directories:\n  data: /a\n  user: /b\n");
        const auto before = test::treeSnapshot(world.root());

        const ReopenOutcome outcome = reopenProgram(request());

        EXPECT_FALSE(outcome.done) << c.what;
        const std::string start = "Erreur : configuration du programme inutilisable « " + s(prog) +
                                  "/arduino-cli.yaml » : ";
        EXPECT_TRUE(outcome.message.starts_with(start)) << c.what << ": " << outcome.message;
        EXPECT_NE(outcome.message.find(c.reason), std::string::npos)
            << c.what << ": " << outcome.message;
        const auto after = test::treeSnapshot(world.root());
        EXPECT_EQ(before, after) << c.what << "\n" << test::snapshotDifference(before, after);
    }
    EXPECT_EQ(world.startedOnlyAtBarrier("xdg-open").toStdString(), "");
}

TEST_F(Reopen, WithoutDocsTheProgramFolderIsShown) {
    writeCopy("directories:\n  data: /x\n  user: " + prog.toUtf8() + "\n");
    QVERIFY(QDir(prog + "/Docs").removeRecursively());
    const ReopenOutcome outcome = reopenProgram(request());
    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(outcome.opened, s(prog));
    QTRY_COMPARE(opened(), QStringList{prog});
}

TEST_F(Reopen, WithoutACopyTheFolderIsShownAndTheIdeLeftAlone) {
    const auto before = test::treeSnapshot(world.root(), {"fakebin"});
    const ReopenOutcome outcome = reopenProgram(request());
    ASSERT_TRUE(outcome.done) << outcome.message;
    EXPECT_EQ(outcome.opened, s(prog));
    const auto after = test::treeSnapshot(world.root(), {"fakebin"});
    EXPECT_EQ(before, after) << test::snapshotDifference(before, after);
}

} // namespace
