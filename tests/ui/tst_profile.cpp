// Writing a program's build profile from the window: the "Fichier" entry acting on the
// program named in the name field, and the board versions window's button acting on the
// chosen program, each showing its board version's boards to choose from; cancelling
// writes nothing; a profile that pins other versions than the folders hold is marked in
// the board versions window, naming both versions.

#include "support/ProfileFixture.h"
#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/OverviewWindow.h"
#include "ui/ProfileWindow.h"
#include "ui/support/WindowTest.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <memory>

using namespace orvelin;
using namespace orvelin::test::window_helpers;
using orvelin::test::WindowWorld;

namespace {

// Written as the list displays each board: name, two spaces, then the fqbn in brackets. The order
// counts, because QCOMPARE compares the lists position by position and a test below takes at(1) as
// the Uno entry.
const QStringList kBoardsOfAvr = {
    QStringLiteral("SparkFun Pro Micro  (SparkFun:avr:promicro)"),
    QStringLiteral("Arduino Uno  (arduino:avr:uno)"),
    QStringLiteral("Arduino Mega or Mega 2560  (arduino:avr:mega)"),
};

// Kept with "\n" line ends, so comparisons with the written file pass it through hostLineEnds().
// The drift test replaces "arduino:avr (1.8.6)" and "Servo (1.2.1)" in a copy; if either text
// changes here, replace() finds nothing and no drift is produced.
const QByteArray kUnoProfile = "profiles:\n"
                               "  avr-1.8.6:\n"
                               "    fqbn: arduino:avr:uno\n"
                               "    platforms:\n"
                               "      - platform: arduino:avr (1.8.6)\n"
                               "    libraries:\n"
                               "      - dir: ../../libraries/MaLib\n"
                               "      - Servo (1.2.1)\n"
                               "\n"
                               "default_profile: avr-1.8.6\n";

} // namespace

// Each test starts from the fresh world that init() builds. The order inside a test is fixed: arm
// answerBoardList(), then click or trigger, since that call returns once the list has closed;
// after it, shown, preselected and the file at sketchYaml can be checked.
class TstProfile : public QObject {
    Q_OBJECT

    std::unique_ptr<WindowWorld> ww;
    QString sketchYaml;

    // Answers the next board list from a timer (the list runs its own event loop inside
    // the click): its entries and preselected one are kept, then the board `fqbn` is
    // chosen and written, or, with "", the list is cancelled.
    QTimer watch;
    // Keeps the entries of the last list answered until answerBoardList() is called again.
    QStringList shown;
    // Has three cases: "<not shown>" when armed but no list was seen, an empty string when the
    // list had no selected row, otherwise the selected row's text.
    QString preselected;
    void answerBoardList(const QString& fqbn) {
        shown.clear();
        preselected = QStringLiteral("<not shown>");
        // Drops the slot of the previous call, which holds its own fqbn. Without this, connections
        // would pile up and an old answer could reach the new list.
        watch.disconnect();
        // fqbn is captured by value because the slot runs after this function has returned.
        connect(&watch, &QTimer::timeout, this, [this, fqbn] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* dialog = qobject_cast<ProfileBoardDialog*>(w);
                // Ticks that come before the list is on screen find nothing here, and the timer
                // tries again.
                if (!dialog || !dialog->isVisible())
                    continue;
                // One answer for each arming: stopped before the clicks, so no later tick acts on
                // this dialog a second time.
                watch.stop();
                QListWidget* list = dialog->boardList();
                for (int i = 0; i < list->count(); ++i)
                    shown << list->item(i)->text();
                const QList<QListWidgetItem*> selected = list->selectedItems();
                // Read before any row is chosen below, so it shows the dialog's own preselection
                // and not the answer.
                preselected = selected.isEmpty() ? QString() : selected.first()->text();
                if (fqbn.isEmpty()) {
                    QTest::mouseClick(control<QPushButton>(dialog, "Annuler"), Qt::LeftButton);
                    return;
                }
                // Matches on the fqbn held under Qt::UserRole, not on the displayed text. If no
                // row matches, the current row stays as it was and the write button is clicked all
                // the same.
                for (int i = 0; i < list->count(); ++i)
                    if (list->item(i)->data(Qt::UserRole).toString() == fqbn)
                        list->setCurrentRow(i);
                QTest::mouseClick(dialog->writeButton(), Qt::LeftButton);
                return;
            }
        });
        watch.start(10);
    }

private slots:
    void init() {
        ww = std::make_unique<WindowWorld>(QStringList{}, QByteArray("directories: {}\n"),
                                           QStringList{});
        test::TestWorld& world = ww->world;
        // The fixture creates its files through these three functions: make a file, make a folder,
        // give a path. The sizes are passed explicitly because a string_view need not end with a
        // null character.
        test::makeProfileWorld(
            {[&world](std::string_view r, std::string_view b) {
                 return world.makeFile(QString::fromUtf8(r.data(), static_cast<int>(r.size())),
                                       QByteArray(b.data(), static_cast<int>(b.size())))
                     .toStdString();
             },
             [&world](std::string_view r) {
                 return world.makeDir(QString::fromUtf8(r.data(), static_cast<int>(r.size())))
                     .toStdString();
             },
             [&world](std::string_view r) {
                 return world.path(QString::fromUtf8(r.data(), static_cast<int>(r.size())))
                     .toStdString();
             }});
        sketchYaml = world.path(QStringLiteral("Applis/Robot/Docs/Robot_v2/sketch.yaml"));
    }
    void cleanup() {
        // A failed check returns from the test early and can leave the timer running, so it is
        // stopped here before the world goes.
        watch.stop();
        ww.reset();
    }

    void fileEntryWritesTheProfileOfTheNamedProgram() {
        FormMain* w = ww->start();
        QVERIFY(w);
        QAction* entry = test::menuEntry(w, QStringLiteral("Fichier"),
                                         QStringLiteral("Écrire le profil de construction…"));
        QVERIFY(entry);
        auto* message = control<QLabel>(w, "Messereur");

        // No name yet: said, nothing shown to choose from.
        control<QLineEdit>(w, "TextBox1")->clear();
        entry->trigger();
        QCOMPARE(message->text(),
                 QStringLiteral("Écrire d'abord le nom du programme, puis choisir de nouveau "
                                "« Écrire le profil de construction… »."));

        control<QLineEdit>(w, "TextBox1")->setText(QStringLiteral("Robot"));
        answerBoardList(QString()); // cancelled: nothing written, nothing said
        // Emptied so that the check below proves cancelling adds no message, rather than finding
        // the earlier one.
        message->clear();
        entry->trigger();
        QCOMPARE(shown, kBoardsOfAvr);
        // No profile exists yet, so no board comes selected.
        QCOMPARE(preselected, QString());
        QVERIFY(!QFile::exists(sketchYaml));
        QCOMPARE(message->text(), QString());

        answerBoardList(QStringLiteral("arduino:avr:uno"));
        entry->trigger();
        QCOMPARE(shown, kBoardsOfAvr);
        QCOMPARE(bytesOf(sketchYaml), hostLineEnds(kUnoProfile));
        QCOMPARE(message->text(),
                 QStringLiteral("Profil écrit : « %1 »").arg(QDir::toNativeSeparators(sketchYaml)));

        // Again: the profile's own board comes chosen.
        answerBoardList(QStringLiteral("arduino:avr:mega"));
        entry->trigger();
        // Uno, from the profile written just before, although Mega is the answer given this time.
        QCOMPARE(preselected, kBoardsOfAvr.at(1));
        QVERIFY(bytesOf(sketchYaml).contains(hostLineEnds("    fqbn: arduino:avr:mega\n")));

        // A program that is not there: said, no list.
        control<QLineEdit>(w, "TextBox1")->setText(QStringLiteral("Absent"));
        // No answer is armed here, so the boards of the previous list are cleared by hand.
        shown.clear();
        entry->trigger();
        QCOMPARE(shown, QStringList());
        QVERIFY(message->text().startsWith(QStringLiteral("Le programme « Absent » n'existe pas")));
    }

    void boardVersionsWindowWritesTheChosenProgramsProfileAndMarksDrift() {
        const std::string yamlFile = ww->yamlFile.toStdString();
        OverviewWindow window({ww->cartes.toStdString(), ww->applis.toStdString(),
                               "arduino-cli.yaml", yamlFile});
        window.show();
        QTreeWidget* programs = window.programsList();
        // With a single program, row 0 is the one whose profile lands in sketchYaml.
        QCOMPARE(programs->topLevelItemCount(), 1);

        QTest::mouseClick(window.profileButton(), Qt::LeftButton);
        QCOMPARE(window.message()->text(),
                 QStringLiteral("Choisir d'abord un programme dans la liste."));

        programs->topLevelItem(0)->setSelected(true);
        QVERIFY(!window.programDetail()->isVisible());
        answerBoardList(QStringLiteral("arduino:avr:uno"));
        QTest::mouseClick(window.profileButton(), Qt::LeftButton);
        QCOMPARE(shown, kBoardsOfAvr);
        QCOMPARE(bytesOf(sketchYaml), hostLineEnds(kUnoProfile));
        QCOMPARE(window.message()->text(),
                 QStringLiteral("Profil écrit : « %1 »").arg(QDir::toNativeSeparators(sketchYaml)));
        // An invalid QVariant means no drift: the profile just written matches the folders.
        QCOMPARE(programs->topLevelItem(0)->data(OverviewWindow::ProgramVersion, Qt::UserRole),
                 QVariant());

        // The profile now pins versions the folders no longer hold.
        QByteArray pinned = kUnoProfile;
        pinned.replace("arduino:avr (1.8.6)", "arduino:avr (1.8.5)");
        pinned.replace("Servo (1.2.1)", "Servo (1.2.0)");
        QFile f(sketchYaml);
        QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(pinned);
        // Closing flushes the buffered bytes to disk before refresh() reads the profile again.
        f.close();
        window.refresh();
        const QString drift = QStringLiteral(
            "Le profil ne correspond plus aux dossiers : plateforme arduino:avr : le profil "
            "demande 1.8.5, la version de cartes a 1.8.6 ; bibliothèque Servo : le profil "
            "demande 1.2.0, le programme a 1.2.1");
        // Looked up after refresh(), in case that call rebuilt the rows.
        QTreeWidgetItem* row = programs->topLevelItem(0);
        QCOMPARE(row->data(OverviewWindow::ProgramVersion, Qt::UserRole).toString(), drift);
        // Just the end is compared, which leaves room for other text before the drift.
        QVERIFY(row->toolTip(OverviewWindow::ProgramName).endsWith(drift));
        row->setSelected(true);
        QVERIFY(window.programDetail()->isVisible());
        QCOMPARE(window.programDetail()->text(), drift);
        window.close();
    }
};

QTEST_MAIN(TstProfile)
#include "tst_profile.moc"
