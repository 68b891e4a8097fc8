// The "Fichier" entries that share the program named in the name field (a save chooser
// names the archive) and take a shared program in (an open chooser: a zip, or a file of
// a sketch folder), offscreen, with the real window and files.

#include "support/TestSupport.h"
#include "ui/AlertWindow.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

#include <memory>

using namespace orvelin;
using orvelin::test::control;
using orvelin::test::WindowWorld;

namespace {

// One constant serves the installed package record, the shared sketch.yaml and the expected alert
// text, so the three cannot drift apart.
const QString kEspIndex =
    QStringLiteral("https://espressif.github.io/arduino-esp32/package_esp32_index.json");

// Messages show paths with the platform's separators (backslashes on Windows) while the tests
// build them with "/", so expected texts must pass through here.
QString shown(const QString& path) {
    return QDir::toNativeSeparators(path);
}

} // namespace

// Each test starts the window on the files laid out by init(), queues the answers of the scripted
// choosers, triggers a menu entry, then reads the message label and the files on disk. An answer
// has to be queued before the trigger, because the chooser is asked during it.
class TestShare : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowWorld> ww;

    // Finds an entry by its visible text, decoded as UTF-8 because the titles hold "…" and
    // accents; the text must match the menu's French wording.
    QAction* entry(FormMain* w, const char* text) {
        return test::menuEntry(w, QStringLiteral("Fichier"), QString::fromUtf8(text));
    }

private slots:
    // Qt Test runs this before each test function, so no program or archive made by one test
    // reaches the next.
    void init() {
        ww = std::make_unique<WindowWorld>(QStringList{},
                                           QByteArray("directories:\n  data: /a\n  user: /b\n"),
                                           QStringList{});
        test::TestWorld& world = ww->world;
        // A board version holding esp32:esp32 2.0.14 from Espressif's index, and the
        // program Robot on it, with its profile.
        const QString platform =
            QStringLiteral("Cartes/EspStable/packages/esp32/hardware/esp32/2.0.14/");
        world.makeFile(platform + QStringLiteral("boards.txt"), "esp32.name=ESP32 Dev Module\n");
        world.makeFile(platform + QStringLiteral("installed.json"),
                       "{\"packages\":[{\"name\":\"esp32\",\"url\":\"" + kEspIndex.toUtf8() +
                           "\"}]}\n");
        // The paths are put together at run time because the world's location is known only then:
        // data points at the board version, user at the program's own folder.
        world.makeFile(QStringLiteral("Applis/Robot/arduino-cli.yaml"),
                       "directories:\n  data: " + world.path(QStringLiteral("Cartes/EspStable")).toUtf8() +
                           "\n  user: " + world.path(QStringLiteral("Applis/Robot")).toUtf8() + "\n");
        world.makeFile(QStringLiteral("Applis/Robot/Docs/Robot_v1/Robot_v1.ino"), "// robot\n");
        world.makeFile(QStringLiteral("Applis/Robot/Docs/Robot_v1/sketch.yaml"),
                       "profiles:\n  EspStable:\n    fqbn: esp32:esp32:esp32\n"
                       "default_profile: EspStable\n");
        // A library of the program's own, there so that the import test can check that it travels
        // with the sketch.
        world.makeFile(QStringLiteral("Applis/Robot/libraries/MaLib/MaLib.h"), "int f();\n");
    }
    // Runs even after a failed check, which only leaves the test function early.
    void cleanup() { ww.reset(); }

    void shareWritesTheArchiveTheChooserNames() {
        FormMain* w = ww->start();
        QVERIFY(w);
        QAction* share = entry(w, "Partager le programme…");
        QVERIFY(share);
        auto* message = control<QLabel>(w, "Messereur");
        auto* name = control<QLineEdit>(w, "TextBox1");
        test::ScriptedChoosers& choosers = ww->world.choosers();

        // With no name the entry must stop before opening a chooser, hence the call count still at
        // 0.
        name->clear();
        share->trigger();
        QCOMPARE(message->text(),
                 QStringLiteral("Erreur : saisir dans le champ du nom le programme à partager"));
        QCOMPARE(choosers.saveFileCalls, 0);

        // Cancelled: nothing written, nothing said.
        name->setText(QStringLiteral("Robot"));
        // Empties the label of the previous error, so that the empty text compared below shows
        // that cancelling reports nothing.
        message->clear();
        // No answer is queued in saveFiles, which the scripted chooser treats as a cancel; the
        // call count still goes from 0 to 1.
        share->trigger();
        QCOMPARE(choosers.saveFileCalls, 1);
        QCOMPARE(choosers.lastSuggestedName, QStringLiteral("Robot.zip"));
        QCOMPARE(message->text(), QString());

        const QString target = ww->world.path(QStringLiteral("robot.zip"));
        choosers.saveFiles.push_back(target);
        share->trigger();
        QCOMPARE(message->text(), QStringLiteral("Programme « Robot » partagé dans « %1 »").arg(shown(target)));
        QVERIFY(QFile::exists(target));
        // These four bytes open a zip's first entry; an archive with no entries would start
        // differently.
        QVERIFY(test::bytesOf(target).startsWith("PK\x03\x04"));
    }

    void importTakesTheChosenArchiveInAsTheNamedProgram() {
        FormMain* w = ww->start();
        QVERIFY(w);
        test::ScriptedChoosers& choosers = ww->world.choosers();
        const QString target = ww->world.path(QStringLiteral("robot.zip"));
        // The archive to import is made by the share entry itself, so this test covers the round
        // trip.
        choosers.saveFiles.push_back(target);
        control<QLineEdit>(w, "TextBox1")->setText(QStringLiteral("Robot"));
        entry(w, "Partager le programme…")->trigger();
        QVERIFY(QFile::exists(target));

        QAction* take = entry(w, "Importer un programme partagé…");
        QVERIFY(take);
        auto* message = control<QLabel>(w, "Messereur");
        // The space is dropped from the program's name: "Robot 2" gives the folder Robot2 and the
        // sketch Robot2_v1.
        control<QLineEdit>(w, "TextBox1")->setText(QStringLiteral("Robot 2"));
        choosers.files.push_back(target);
        take->trigger();
        const QString program = ww->applis + QStringLiteral("/Robot2");
        QCOMPARE(message->text(),
                 QStringLiteral("Programme « Robot2 » importé dans « %1 », sur la version de "
                                "carte « EspStable ».")
                     .arg(shown(program)));
        // The sketch folder and its .ino take the new name, Robot_v1 becoming Robot2_v1, while the
        // content stays byte for byte.
        QCOMPARE(test::bytesOf(program + QStringLiteral("/Docs/Robot2_v1/Robot2_v1.ino")),
                 QByteArray("// robot\n"));
        QCOMPARE(test::bytesOf(program + QStringLiteral("/libraries/MaLib/MaLib.h")),
                 QByteArray("int f();\n"));

        // The same name again: refused in red, nothing else made.
        choosers.files.push_back(target);
        // The name field is not filled again: it still leads to Robot2, whose folder now exists.
        take->trigger();
        QCOMPARE(message->text(),
                 QStringLiteral("Erreur : le programme « Robot2 » existe déjà : choisir un autre nom"));
    }

    void importOntoANewBoardVersionShowsWhatToInstall() {
        // The other machine's program, from its sketch folder: chosen by its sketch.yaml.
        test::TestWorld& world = ww->world;
        world.makeFile(QStringLiteral("Partage/Robot/Robot.ino"), "// partagé\n");
        // The profile names Neuve, while init() made only EspStable, so the import has to create a
        // board version. The path returned by makeFile is what the chooser answers later.
        const QString yaml = world.makeFile(
            QStringLiteral("Partage/Robot/sketch.yaml"),
            "profiles:\n  Neuve:\n    fqbn: esp32:esp32:esp32\n    platforms:\n"
            "      - platform: esp32:esp32 (3.0.1)\n        platform_index_url: " +
                kEspIndex.toUtf8() + "\ndefault_profile: Neuve\n");
        FormMain* w = ww->start();
        QVERIFY(w);
        control<QLineEdit>(w, "TextBox1")->setText(QStringLiteral("Robot3"));
        ww->world.choosers().files.push_back(yaml);
        entry(w, "Importer un programme partagé…")->trigger();
        QCOMPARE(control<QLabel>(w, "Messereur")->text(),
                 QStringLiteral("Programme « Robot3 » importé dans « %1 », sur la nouvelle "
                                "version de carte « Neuve ».")
                     .arg(shown(ww->applis + QStringLiteral("/Robot3"))));
        // The folder of the new version exists at once, but its platform is still to be installed,
        // which is what the alert asks for.
        QVERIFY(QDir(ww->cartes + QStringLiteral("/Neuve")).exists());
        AlertWindow* alert = ww->world.session()->alertWindow();
        QVERIFY(alert);
        QVERIFY(alert->isVisible());
        // Platform, version and index all come from the profile: "esp32:esp32 (3.0.1)" is shown as
        // "esp32:esp32 version 3.0.1".
        QCOMPARE(alert->Messalert->text(),
                 QStringLiteral("Installer dans la version de carte « Neuve », avec le "
                                "gestionnaire de cartes de l'IDE :\n"
                                "esp32:esp32 version 3.0.1, depuis l'index ") +
                     kEspIndex);
    }
};

// The moc include below is needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_MAIN(TestShare)
#include "tst_share.moc"
