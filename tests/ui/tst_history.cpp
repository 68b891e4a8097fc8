// The window "Historique" of a program, opened from "Fichier" → "Historique…" for the
// name typed in the name field, and from the board versions window's program list: a
// program moved V1 → V2 → V1 by the core's "Valider" shows its three states; "Restaurer"
// puts the state before the last move back into the copy and the IDE's file, the bytes
// it replaces kept; a running IDE refuses it with nothing changed; "Faire le ménage" puts
// backups in the trash (on Windows the Recycle Bin, which Wine keeps in the XDG_DATA_HOME
// that run_ui.sh gives it) and every byte-set stays findable.

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/HistoryWindow.h"
#include "ui/OverviewWindow.h"
#include "ui/support/WindowTest.h"
#include "workspace/operations/Validation.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QProcessEnvironment>
#include <QPushButton>
#include <QSpinBox>
#include <QTreeWidget>
#include <QtTest>

#include <memory>
#include <set>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace orvelin;
using namespace orvelin::test::window_helpers;
using orvelin::test::WindowWorld;

namespace {

const QString kCopyName = QStringLiteral("arduino-cli.yaml");

// The backups of the copy in folder, oldest first (their names order them).
QStringList backupsIn(const QString& folder) {
    return QDir(folder).entryList({kCopyName + QStringLiteral(".sauvegarde-*")}, QDir::Files,
                                  QDir::Name);
}

// The date a backup's name says, as the window writes it: "JJ/MM/AAAA HH:MM:SS".
QString dateOfName(const QString& name) {
    const QString stamp = name.mid(name.indexOf(QStringLiteral(".sauvegarde-")) + 12, 15);
    return QStringLiteral("%1/%2/%3 %4:%5:%6")
        .arg(stamp.mid(6, 2), stamp.mid(4, 2), stamp.left(4), stamp.mid(9, 2), stamp.mid(11, 2),
             stamp.mid(13, 2));
}

// Every file's bytes below folder.
std::multiset<QByteArray> bytesBelow(const QString& folder) {
    std::multiset<QByteArray> found;
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::System, QDirIterator::Subdirectories);
    while (it.hasNext())
        found.insert(bytesOf(it.next()));
    return found;
}

#ifdef _WIN32
bool underWine() {
    return GetProcAddress(GetModuleHandleW(L"ntdll.dll"), "wine_get_version") != nullptr;
}
#endif

} // namespace

class TestHistory : public QObject {
    Q_OBJECT

private:
    std::unique_ptr<WindowWorld> f;
    QString p, copy, dataHome;
    QByteArray oldDataHome;

    // The program Prog1 made on V1 (its copy the IDE's file too, a sketch in Docs), then
    // moved to V2 and back to V1 by the core's "Valider", each start of the IDE ended;
    // then the tool started and the name typed.
    void movedThereAndBack() {
        p = f->world.makeDir(QStringLiteral("Applis/Prog1"));
        f->world.makeFile(QStringLiteral("Applis/Prog1/Docs/Prog1_v1/Prog1_v1.ino"), "//");
        // As written by hand: its comment makes its bytes differ from the rewrite's.
        const QByteArray made = "# Prog1\ndirectories:\n  data: " +
                                native(f->cartes + QStringLiteral("/V1")).toUtf8() +
                                "\n  user: " + native(p).toUtf8() + "\nlocale: fr\n";
        copy = f->world.makeFile(QStringLiteral("Applis/Prog1/") + kCopyName, made);
        f->world.makeFile(QStringLiteral("ide/") + kCopyName, made);
        for (const char* version : {"V2", "V1"}) {
            CreationRequest r;
            r.selection = version;
            r.CartesPath = f->param.CartesPath;
            r.RepertApplis = f->param.RepertApplis;
            r.NomProg = "Prog1";
            r.YamlFile = f->param.YamlFile;
            r.YamlPath = f->param.YamlPath;
            r.YamlName = kCopyName.toStdString();
            r.PathExe = f->param.PathExe;
            const ValidationOutcome moved = validateProgram(r);
            QVERIFY2(moved.holds() && moved.moved, moved.ErrMsg.c_str());
            QCOMPARE(f->world.startsEnded(QStringLiteral("arduino-ide")), QString());
        }
        QCOMPARE(backupsIn(p).size(), 2);
        f->start();
        f->confirmName(QStringLiteral("Prog1"));
    }

    HistoryWindow* openFromMenu() {
        QAction* entry = test::menuEntry(f->w, QStringLiteral("Fichier"), QStringLiteral("Historique…"));
        if (!entry)
            return nullptr;
        entry->trigger();
        const auto found = f->w->findChildren<HistoryWindow*>();
        return found.size() == 1 ? found.first() : nullptr;
    }

    // Chooses a row as a click would.
    static void choose(HistoryWindow* h, int row) {
        h->statesList()->setCurrentItem(h->statesList()->topLevelItem(row));
    }

private slots:
    void init() {
        f = std::make_unique<WindowWorld>(QStringList{QStringLiteral("V1"), QStringLiteral("V2")},
                                          QByteArray("directories:\n  data: x\n  user: y\n"),
#ifdef _WIN32
                                          QStringList{}
#else
                                          QStringList{QStringLiteral("gio"), QStringLiteral("nemo"),
                                                      QStringLiteral("xdg-open")}
#endif
        );
#ifndef _WIN32
        oldDataHome = qgetenv("XDG_DATA_HOME");
        dataHome = f->world.path(QStringLiteral("donnees"));
        qputenv("XDG_DATA_HOME", dataHome.toLocal8Bit());
#endif
    }
    void cleanup() {
        f.reset();
#ifndef _WIN32
        qputenv("XDG_DATA_HOME", oldDataHome);
#endif
    }

    void aProgramMovedThereAndBackShowsThreeStates() {
        movedThereAndBack();
        if (QTest::currentTestFailed())
            return;
        HistoryWindow* h = openFromMenu();
        QVERIFY(h);
        QVERIFY(h->isModal());
        QCOMPARE(h->windowTitle(), QStringLiteral("Historique de « Prog1 »"));
        QTreeWidget* list = h->statesList();
        const QStringList kept = backupsIn(p);
        QCOMPARE(list->topLevelItemCount(), 3);
        QCOMPARE(rowOf(list, 0),
                 (QStringList{QStringLiteral("maintenant"),
                              QStringLiteral("copie du programme, actuelle"), QStringLiteral("V1"),
                              native(p), QString()}));
        // The state before the move back: on V2.
        QCOMPARE(rowOf(list, 1),
                 (QStringList{dateOfName(kept.at(1)), QStringLiteral("copie du programme"),
                              QStringLiteral("V2"), native(p),
                              QStringLiteral("version de carte : V1 → V2")}));
        // The state before the first move: on V1, as now.
        QCOMPARE(rowOf(list, 2),
                 (QStringList{dateOfName(kept.at(0)), QStringLiteral("copie du programme"),
                              QStringLiteral("V1"), native(p),
                              QStringLiteral("aucune différence")}));
        QCOMPARE(control<QLabel>(h, "MessHistorique")->text(), QString());
        // The chosen state whole under the list.
        choose(h, 1);
        QCOMPARE(control<QLabel>(h, "DetailEtat")->text(),
                 dateOfName(kept.at(1)) + QStringLiteral(" : ") +
                     native(p + QLatin1Char('/') + kept.at(1)) +
                     QStringLiteral("\n  • version de carte : V1 → V2"));
        h->close();

        // The same history from the board versions window's program list.
        test::menuEntry(f->w, QStringLiteral("Fichier"),
                        QStringLiteral("Versions de cartes et programmes…"))
            ->trigger();
        const auto overviews = f->w->findChildren<OverviewWindow*>();
        QCOMPARE(overviews.size(), 1);
        OverviewWindow* o = overviews.first();
        QCOMPARE(o->programsList()->topLevelItemCount(), 1);
        o->programsList()->setCurrentItem(o->programsList()->topLevelItem(0));
        QTest::mouseClick(control<QPushButton>(o, "BoutHistorique"), Qt::LeftButton);
        const auto histories = o->findChildren<HistoryWindow*>();
        QCOMPARE(histories.size(), 1);
        QCOMPARE(histories.first()->statesList()->topLevelItemCount(), 3);
        QCOMPARE(rowOf(histories.first()->statesList(), 1).at(HistoryWindow::ColumnVersion),
                 QStringLiteral("V2"));
        histories.first()->close();
        o->close();
    }

    void restoreTakesTheStateBeforeTheLastMoveBack() {
        movedThereAndBack();
        if (QTest::currentTestFailed())
            return;
        const QByteArray now = bytesOf(copy);
        QCOMPARE(bytesOf(f->yamlFile), now); // the copy is the IDE's configuration
        const QByteArray v2 = bytesOf(p + QLatin1Char('/') + backupsIn(p).at(1));
        QVERIFY(v2.contains("V2"));
        HistoryWindow* h = openFromMenu();
        QVERIFY(h);
        choose(h, 1);

        QTest::mouseClick(control<QPushButton>(h, "BoutRestaurer"), Qt::LeftButton);

        QCOMPARE(control<QLabel>(h, "MessHistorique")->text(),
                 QStringLiteral("La configuration du programme a repris son état du ") +
                     dateOfName(backupsIn(p).at(1)) + QStringLiteral(", et c'est celle de l'IDE."));
        QCOMPARE(bytesOf(copy), v2);
        QCOMPARE(bytesOf(f->yamlFile), v2);
        // The bytes replaced are the newest backup, listed first under now.
        const QStringList kept = backupsIn(p);
        QCOMPARE(kept.size(), 3);
        QCOMPARE(bytesOf(p + QLatin1Char('/') + kept.last()), now);
        QCOMPARE(h->statesList()->topLevelItemCount(), 4);
        QCOMPARE(rowOf(h->statesList(), 0).at(HistoryWindow::ColumnVersion), QStringLiteral("V2"));
        QCOMPARE(rowOf(h->statesList(), 1).at(HistoryWindow::ColumnDifferences),
                 QStringLiteral("version de carte : V2 → V1"));

        // Restoring that one returns to where it started.
        choose(h, 1);
        QTest::mouseClick(control<QPushButton>(h, "BoutRestaurer"), Qt::LeftButton);
        QCOMPARE(bytesOf(copy), now);
        QCOMPARE(bytesOf(f->yamlFile), now);

        // Now itself is not put back.
        choose(h, 0);
        const auto before = test::treeSnapshot(f->world.root(), {"work", "home", "fakebin"});
        QTest::mouseClick(control<QPushButton>(h, "BoutRestaurer"), Qt::LeftButton);
        QCOMPARE(control<QLabel>(h, "MessHistorique")->text(),
                 QStringLiteral("C'est l'état actuel : choisir un état plus ancien dans la liste."));
        QVERIFY(before == test::treeSnapshot(f->world.root(), {"work", "home", "fakebin"}));
        h->close();
    }

    void restoreWhileTheIdeRunsChangesNothing() {
        movedThereAndBack();
        if (QTest::currentTestFailed())
            return;
        HistoryWindow* h = openFromMenu();
        QVERIFY(h);
        // The fake IDE, started from the configured path and left open.
        QProcess ide;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("ORVELIN_FAKE_IDE_STAY"), QStringLiteral("60"));
        env.insert(QStringLiteral("ORVELIN_FAKE_IDE_RECORD"), f->world.path(QStringLiteral("open-ide")));
        ide.setProcessEnvironment(env);
        ide.start(QString::fromStdString(f->param.PathExe), {});
        QVERIFY(ide.waitForStarted());
        const auto skip = std::set<std::string>{"work", "home", "fakebin", "open-ide"};
        const auto before = test::treeSnapshot(f->world.root(), skip);
        choose(h, 1);

        QTest::mouseClick(control<QPushButton>(h, "BoutRestaurer"), Qt::LeftButton);

        QCOMPARE(control<QLabel>(h, "MessHistorique")->text(),
                 QStringLiteral("Erreur : l'IDE Arduino est déjà ouvert, le fermer puis recommencer"));
        const auto after = test::treeSnapshot(f->world.root(), skip);
        QVERIFY2(before == after, test::snapshotDifference(before, after).c_str());
        ide.kill();
        ide.waitForFinished();
        h->close();
    }

    void cleanUpKeepsEveryByteSetFindable() {
#ifdef _WIN32
        const QString unixSide = qEnvironmentVariable("XDG_DATA_HOME");
        const QString trash =
            unixSide.isEmpty() ? QString() : QStringLiteral("Z:") + unixSide + "/Trash/files";
        if (underWine() && trash.isEmpty())
            QSKIP("under Wine the Recycle Bin is the Unix user's trash: run_ui.sh gives a scratch "
                  "XDG_DATA_HOME, without one this test would fill the real trash");
#else
        const QString trash = dataHome + QStringLiteral("/Trash/files");
#endif
        movedThereAndBack();
        if (QTest::currentTestFailed())
            return;
        // More states: the IDE's own backups (this program's and another's), and the
        // copy's older backups holding what newer ones hold.
        const QByteArray v2 = bytesOf(p + QLatin1Char('/') + backupsIn(p).at(1));
        f->world.makeFile(QStringLiteral("Applis/Prog1/") + kCopyName +
                              QStringLiteral(".sauvegarde-20200101-000000"),
                          v2);
        f->world.makeFile(QStringLiteral("Applis/Prog1/") + kCopyName +
                              QStringLiteral(".sauvegarde-20200102-000000"),
                          bytesOf(copy) + "# autre\n");
        f->world.makeFile(QStringLiteral("ide/") + kCopyName +
                              QStringLiteral(".sauvegarde-20200101-000000"),
                          bytesOf(copy));
        f->world.makeFile(QStringLiteral("ide/") + kCopyName +
                              QStringLiteral(".sauvegarde-20200102-000000"),
                          "directories:\n  data: a\n  user: b\n");
        std::multiset<QByteArray> everything = bytesBelow(p);
        for (const QByteArray& b : bytesBelow(f->world.path(QStringLiteral("ide"))))
            everything.insert(b);
        const QStringList newest{p + QLatin1Char('/') + backupsIn(p).last(),
                                 f->world.path(QStringLiteral("ide/")) + kCopyName +
                                     QStringLiteral(".sauvegarde-20200102-000000")};
        const std::multiset<QByteArray> inTrashBefore = bytesBelow(trash);
        HistoryWindow* h = openFromMenu();
        QVERIFY(h);
        QCOMPARE(h->statesList()->topLevelItemCount(), 6);
        QVERIFY(!control<QSpinBox>(h, "MenageNombre")->isEnabled());
        QCOMPARE(control<QSpinBox>(h, "MenageNombre")->value(), 10);

        QTest::mouseClick(control<QPushButton>(h, "BoutMenage"), Qt::LeftButton);

        // The copy's first backup (the copy's bytes now), the older V2 and the IDE's
        // backup holding the copy's bytes: the same bytes as newer ones, or the file's.
        const QString said = control<QLabel>(h, "MessHistorique")->text();
        QVERIFY2(said.startsWith(QStringLiteral("2 sauvegardes mises à la corbeille (")), qPrintable(said));
        std::multiset<QByteArray> after = bytesBelow(p);
        for (const QByteArray& b : bytesBelow(f->world.path(QStringLiteral("ide"))))
            after.insert(b);
        std::multiset<QByteArray> trashed = bytesBelow(trash);
        for (const QByteArray& b : inTrashBefore)
            trashed.erase(trashed.find(b));
        QCOMPARE(trashed.size(), std::size_t(2));
        for (const QByteArray& b : everything)
            QVERIFY2(after.count(b), b.constData()); // none was the only place of its bytes
        for (const QString& file : newest)
            QVERIFY2(QFile::exists(file), qPrintable(file));
        QCOMPARE(h->statesList()->topLevelItemCount(), 4);

        // Asked to keep one state per file: only the newest of each stays.
        control<QCheckBox>(h, "MenageLimiter")->setChecked(true);
        QVERIFY(control<QSpinBox>(h, "MenageNombre")->isEnabled());
        control<QSpinBox>(h, "MenageNombre")->setValue(1);
        QTest::mouseClick(control<QPushButton>(h, "BoutMenage"), Qt::LeftButton);
        QCOMPARE(backupsIn(p).size(), 1);
        std::multiset<QByteArray> found = bytesBelow(p);
        for (const QByteArray& b : bytesBelow(f->world.path(QStringLiteral("ide"))))
            found.insert(b);
        for (const QByteArray& b : bytesBelow(trash))
            found.insert(b);
        for (const QByteArray& b : everything)
            QVERIFY2(found.count(b), b.constData()); // on disk or in the trash
        for (const QString& file : newest)
            QVERIFY2(QFile::exists(file), qPrintable(file));
        h->close();
    }

    void theMenuWantsAnExistingProgram() {
        f->start();
        f->confirmName(QStringLiteral("Absent"));
        test::menuEntry(f->w, QStringLiteral("Fichier"), QStringLiteral("Historique…"))->trigger();
        QVERIFY(f->w->findChildren<HistoryWindow*>().isEmpty());
        QCOMPARE(test::wholeText(control<QLabel>(f->w, "Messereur")),
                 QStringLiteral("Erreur : le programme « Absent » n'est pas dans le répertoire "
                                "des applications"));
    }
};

QTEST_MAIN(TestHistory)
#include "tst_history.moc"
