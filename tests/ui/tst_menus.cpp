// The menu bar and the two windows it opens, offscreen: entries, texts line by line,
// geometry and colours, and the main window blocked while one of them is open.

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTimer>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// Each entry is one displayed line. Where two literals follow each other with no comma between
// them, the compiler joins them into one entry, so a long line split in the source still counts
// once. A comma added there would turn the 26 entries that infoWindow counts into 27.
const char* const kInfoLines[] = {
    "Orvelin permet de créer un programme arduino encapsulé.",
    "C'est à dire que les cartes et librairies utilisées resteront les mêmes tout au long de",
    "la maintenance de ce programme sous réserve de ne pas les avoir mis à jour.",
    "",
    "Le répertoire des applications proposé est le dernier utilisé. Pour en changer il suffit",
    "de cliquer sur le bouton 'Répertoire des applications' et d'en choisir un nouveau.",
    "",
    "Si c'est un nouveau programme, le dossier et le programme '.ino' sont automatiquement créés",
    "et la main est passée automatiquement à l'IDE Arduino. ",
    "Si une nouvelle version de carte est choisie, le répertoire de cette version est "
    "automatiquement",
    "créé mais il faudra installer cette carte dès le lancement de l'IDE Arduino.",
    "",
    "Si c'est une modif de programme (celui-ci existe donc dans le répertoire des applications) ",
    "et la main est passé automatiquement à l'explorateur de fichiers pour choisir la version ",
    "du programme que l'on souhaite modifier. ",
    "",
    "Le dossier 'Docs' du répertoire de ce programme contient les différentes versions du "
    "programme",
    "ainsi que tous les documents nécessaires (Schémas,photos d'écran, doc utilisateur... etc).",
    "",
    "Les chemins d'accès aux librairies et au cartes utilisées par le programme sont stockés dans",
    "un fichier Fiparam.json créé à la première utilisation d'Orvelin. ",
    "Celui-ci peut être effacé, si on le souhaite, par la fonction 'RAZ param' du menu.",
    "",
    "Pour conserver l'intégrité et le bon fonctionnement des programmes encapsulés, il faut passer",
    "systématiquement par 'Orvelin' pour les modifier et les téléverser dans leur carte.",
    ""};

// The separator goes between lines only, so the empty last entry of kInfoLines becomes a final
// newline: 26 entries give 25 newlines, and splitting the result gives 26 lines back.
QString joined(const QStringList& lines) {
    return lines.join(QLatin1Char('\n'));
}

QStringList infoLines() {
    QStringList lines;
    for (const char* l : kInfoLines)
        lines << QString::fromUtf8(l);
    return lines;
}

// Titles are matched exactly. The result is null when no title matches, and also when the matching
// action carries no submenu.
QMenu* menuNamed(FormMain* w, const QString& title) {
    for (QAction* a : w->menuBar()->actions())
        if (a->text() == title)
            return a->menu();
    return nullptr;
}

// Null when either the menu or the entry is missing. The text must match in full, including the
// "…" character that some entries end with.
QAction* entry(FormMain* w, const QString& menu, const QString& text) {
    if (QMenu* m = menuNamed(w, menu))
        for (QAction* a : m->actions())
            if (a->text() == text)
                return a;
    return nullptr;
}

// The visibility test leaves out a dialog that has been closed but not yet deleted, so the count
// reflects what a user would see.
QList<QDialog*> openWindows(FormMain* w, const QString& title) {
    QList<QDialog*> found;
    for (QDialog* d : w->findChildren<QDialog*>())
        if (d->isVisible() && d->windowTitle() == title)
            found << d;
    return found;
}

// grab() paints the widget together with its children, so the colour read is the one that ends up
// on top, not merely the widget's own background.
QColor colourAt(QWidget* w, QPoint at) {
    return w->grab().toImage().pixelColor(at);
}

// The window as it must stand: a modal child of the main window, fixed client size,
// outer corner on the screen, one background, the main window's font.
void checkFrame(FormMain* w, QDialog* d, QSize client, QPoint corner, const char* colour) {
    // A check that fails in this helper returns from the helper only. The test is marked as
    // failed, but the calling test goes on with its next line.
    QCOMPARE(d->parentWidget(), static_cast<QWidget*>(w));
    QVERIFY(d->isWindow());
    QCOMPARE(d->windowModality(), Qt::ApplicationModal);
    QCOMPARE(d->size(), client);
    // Equal minimum and maximum sizes are what keep the window from being resized; the current
    // size alone would not show that.
    QCOMPARE(d->minimumSize(), client);
    QCOMPARE(d->maximumSize(), client);
    QCOMPARE(d->frameGeometry().topLeft(), corner);
    QCOMPARE(d->font(), w->font());
    const QColor background = QColor(QString::fromLatin1(colour));
    // Two opposite corners are sampled one pixel inside the edge; for 660 by 490 the second point
    // is (658, 488). The label lies over (1, 1) in both windows, so a label painting a background
    // of its own would be caught here.
    QCOMPARE(colourAt(d, {1, 1}), background);
    QCOMPARE(colourAt(d, {client.width() - 2, client.height() - 2}), background);
}

} // namespace

// Each test that needs a session builds its own TestWorld, so the tests share no state and can run
// alone or in any order.
class TstMenus : public QObject {
    Q_OBJECT

private slots:
    void menuBarEntries();
    void infoWindow();
    void aboutWindow();
    void eachCallOpensANewWindow();
    void guideTravelsWithTheTool();
    // Qt Test pairs a slot with the one of the same name plus "_data": that one fills the table,
    // then the test runs once for each row. Renaming one means renaming the other.
    void guideEntryOpensTheGuide_data();
    void guideEntryOpensTheGuide();
    void modalWindowBlocksTheMainWindow_data();
    void modalWindowBlocksTheMainWindow();
};

void TstMenus::menuBarEntries() {
    TestWorld world;
    world.startSession();
    FormMain* w = world.window();

    QStringList titles;
    for (QAction* a : w->menuBar()->actions())
        titles << a->text();
    QCOMPARE(titles, (QStringList{QStringLiteral("Fichier"), QStringLiteral("Param"),
                                  QStringLiteral("Aide")}));

    // The order of the entries counts as well as their texts, because whole lists are compared.
    // "---" stands for a separator.
    const QList<QPair<QString, QStringList>> expected{
        {QStringLiteral("Fichier"),
         {QStringLiteral("Versions de cartes et programmes…"), QStringLiteral("Historique…"),
          QStringLiteral("Écrire le profil de construction…"),
          QStringLiteral("Partager le programme…"), QStringLiteral("Importer un programme partagé…"),
          QStringLiteral("---"), QStringLiteral("Quitter")}},
        {QStringLiteral("Param"),
         {QStringLiteral("Modifier les paramètres…"),
          QStringLiteral("Effacer fichier paramètres")}},
        {QStringLiteral("Aide"),
         {QStringLiteral("Guide d'utilisation"), QStringLiteral("A propos"),
          QStringLiteral("Infos")}},
    };
    for (const auto& [title, entries] : expected) {
        QMenu* m = menuNamed(w, title);
        QVERIFY(m);
        QStringList shown;
        for (QAction* a : m->actions())
            shown << (a->isSeparator() ? QStringLiteral("---") : a->text());
        QCOMPARE(shown, entries);
        QVERIFY(!m->isTearOffEnabled());
        // family() gives the family that was asked for, not the one the system substituted, so
        // this holds on a machine without Arial.
        QCOMPARE(m->font().family(), QStringLiteral("Arial"));
        QCOMPARE(m->font().pointSize(), 11);
    }
}

void TstMenus::infoWindow() {
    TestWorld world;
    world.startSession();
    FormMain* w = world.window();
    // The next lines run while the window is open, so the entry has to show it and return. A
    // dialog run through exec() would hold the test here until it was closed.
    entry(w, QStringLiteral("Aide"), QStringLiteral("Infos"))->trigger();

    const QList<QDialog*> open = openWindows(w, QStringLiteral("Infos"));
    QCOMPARE(open.size(), 1);
    QDialog* d = open.first();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    checkFrame(w, d, {660, 490}, {360, 250}, "powderblue");

    const auto labels = d->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QLabel* label = labels.first();
    QCOMPARE(label->text(), joined(infoLines()));
    // Trailing spaces are part of the text.
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 26);
    for (int n : {9, 13, 14, 15, 21})
        QVERIFY2(lines[n - 1].endsWith(QLatin1Char(' ')), qPrintable(QString::number(n)));
    QVERIFY(lines[25].isEmpty());
    QCOMPARE(label->font(), w->font());

    // As wide as the window, at the top, as tall as the text, which fits.
    QCOMPARE(label->geometry().topLeft(), QPoint(0, 0));
    QCOMPARE(label->width(), 660);
    // The text is measured in a rectangle far larger than needed and without word wrap, so the
    // block has its natural size: the longest line gives the width, all 26 lines give the height.
    const QFontMetrics fm(label->font());
    const QRect block =
        fm.boundingRect(QRect(0, 0, 10000, 10000), Qt::AlignLeft | Qt::AlignTop, label->text());
    QCOMPARE(label->height(), block.height());
    QVERIFY(block.height() <= 490);
    QVERIFY(block.width() <= 660);

    // The block is centred, its lines aligned on the left with one another.
    QVERIFY(label->alignment() & Qt::AlignLeft);
    // Centring is done through the label's margins, since the alignment itself is to the left. A
    // block 501 wide leaves 159 to share, say 79 and 80: the margins differ by 1, which the
    // tolerance allows, and 79 + 501 + 80 = 660.
    const QMargins m = label->contentsMargins();
    QVERIFY(qAbs(m.left() - m.right()) <= 1);
    QVERIFY(qAbs(m.left() + block.width() + m.right() - 660) <= 1);
}

void TstMenus::aboutWindow() {
    TestWorld world;
    world.startSession();
    FormMain* w = world.window();
    entry(w, QStringLiteral("Aide"), QStringLiteral("A propos"))->trigger();

    const QList<QDialog*> open = openWindows(w, QStringLiteral("A propos"));
    QCOMPARE(open.size(), 1);
    QDialog* d = open.first();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    checkFrame(w, d, {350, 150}, {400, 300}, "yellow");

    const auto labels = d->findChildren<QLabel*>();
    QCOMPARE(labels.size(), 1);
    QLabel* label = labels.first();
    const QStringList lines = label->text().split(QLatin1Char('\n'));
    QCOMPARE(lines.size(), 12);
    QCOMPARE(lines[0], QStringLiteral(" Orvelin"));
    QVERIFY(lines[1].isEmpty());
    QVERIFY(lines[2].startsWith(QStringLiteral("Prog développé sous C++")));
    QVERIFY(lines[2].endsWith(QLatin1Char(' ')));
    QVERIFY(lines[3].startsWith(QStringLiteral("et compilé par ")));
    // Something must follow the prefix; what it says depends on the build, so only its presence is
    // checked.
    QVERIFY(lines[3].size() > QStringLiteral("et compilé par ").size());
    QVERIFY(lines[4].isEmpty());
    QVERIFY(lines[5].startsWith(QStringLiteral("Author : ")) &&
            lines[5].endsWith(QLatin1Char(' ')));
    QVERIFY(lines[6].startsWith(QStringLiteral("Tests : ")));
    // The prefix is eight characters long, its two closing spaces included, so index 8 is the
    // first character after it. A third space there would fail.
    QVERIFY(lines[7].startsWith(QStringLiteral("Pour :  ")) && lines[7][8] != QLatin1Char(' '));
    QCOMPARE(lines[8], QStringLiteral("Créé le 24 février 2025"));
    QCOMPARE(lines[9], QStringLiteral("Modifié le 09 Janvier 2026"));
    QVERIFY(lines[10].isEmpty() && lines[11].isEmpty());
    QCOMPARE(label->font(), w->font());
    QVERIFY(label->alignment() & Qt::AlignHCenter);

    // The label covers the window and is centred on it; the taller text is cut evenly,
    // so that lines 3 to 10 are whole and lines 1 and 12 cannot be seen.
    QCOMPARE(label->x(), 0);
    QCOMPARE(label->width(), 350);
    QVERIFY(label->height() > 150);
    // Centred means y = (150 - height) / 2, which is negative for a taller label. A height of 204
    // gives y = -27 and -54 + 204 = 150; an odd height cannot halve exactly, hence the tolerance
    // of 1.
    QVERIFY(qAbs(label->y() * 2 + label->height() - 150) <= 1);
    const double line = label->height() / 12.0;
    QVERIFY(label->y() + 2 * line >= 0);    // top of line 3
    QVERIFY(label->y() + 10 * line <= 150); // bottom of line 10
    QVERIFY(label->y() + 1 * line <= 0);    // line 1 above the window
    QVERIFY(label->y() + 11 * line >= 150); // line 12 below it
}

void TstMenus::eachCallOpensANewWindow() {
    TestWorld world;
    world.startSession();
    FormMain* w = world.window();
    // The slot is called directly because the first window is modal and would refuse a second
    // click on the menu.
    w->AffInfo();
    w->AffInfo();
    QCOMPARE(openWindows(w, QStringLiteral("Infos")).size(), 2);

    // Closing one with its close button deletes it; the main window stays.
    QPointer<QDialog> first = openWindows(w, QStringLiteral("Infos")).first();
    first->close();
    // Deletion may wait for the event loop, so the check is retried. QPointer turns null when the
    // dialog is destroyed, which a plain pointer would not show.
    QTRY_VERIFY(first.isNull());
    QCOMPARE(openWindows(w, QStringLiteral("Infos")).size(), 1);
    QVERIFY(w->isVisible());
}

// The build tree holds the guide and its pictures beside the executables, as the Windows
// folder does: the entry finds them there.
void TstMenus::guideTravelsWithTheTool() {
    if (QDir(orvelin::test::binDir()) != QDir(QStringLiteral(ORVELIN_TEST_BIN_DIR)))
        QSKIP("run from a copy of the test programs, away from the build tree");
    const StartupValues values = TestWorld::defaultStartupValues();
    // In the system's own form: the folder of the executables, as the run names it.
    QCOMPARE(QString::fromStdString(values.guideFile),
             QDir::toNativeSeparators(orvelin::test::binDir() + QStringLiteral("/guide.md")));
    QFile built(QString::fromStdString(values.guideFile));
    QFile source(QStringLiteral(ORVELIN_SOURCE_DIR "/docs/guide.md"));
    QVERIFY(built.open(QIODevice::ReadOnly));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QByteArray text = source.readAll();
    // Both files are read as raw bytes, so a copy that differs only in its line endings fails too.
    QCOMPARE(built.readAll(), text);
    // Every picture the guide shows is there beside it.
    const QRegularExpression picture(QStringLiteral("\\]\\((images/[^)]+\\.png)\\)"));
    int pictures = 0;
    // The pattern finds Markdown links to PNG files: from "](images/a.png)" it captures
    // "images/a.png", which is then looked up relative to the executables.
    for (const QRegularExpressionMatch& m : picture.globalMatch(QString::fromUtf8(text))) {
        ++pictures;
        QVERIFY2(QFileInfo::exists(orvelin::test::binDir() + QLatin1Char('/') + m.captured(1)),
                 qPrintable(m.captured(1)));
    }
    // Without this, a guide in which the pattern matched nothing would pass with no picture
    // checked.
    QVERIFY(pictures > 0);
}

void TstMenus::guideEntryOpensTheGuide_data() {
    QTest::addColumn<bool>("present");
    QTest::newRow("guide là") << true;
    QTest::newRow("guide absent") << false;
}

// "Guide d'utilisation" shows the guide in a window of the tool's own and the main
// window stays; nothing is started (xdg-open, a stand-in first on PATH, is not called). A
// guide that is not there is said in that window, in the words of any missing file.
void TstMenus::guideEntryOpensTheGuide() {
    QFETCH(bool, present);
    TestWorld world;
    world.addRecordingTool(QStringLiteral("xdg-open"));
    StartupValues values = TestWorld::defaultStartupValues();
    // In the system's own form, as the tool finds it beside itself.
    const QString guide =
        QDir::toNativeSeparators(world.path(QStringLiteral("doc orvelin/guide.md")));
    // In the other row the path is still handed to the session but nothing exists there. The space
    // in the folder name also checks that the path is passed on whole.
    if (present)
        world.makeFile(QStringLiteral("doc orvelin/guide.md"), "# Guide\n");
    values.guideFile = guide.toStdString();
    world.startSession(values);
    FormMain* w = world.window();

    QAction* open = entry(w, QStringLiteral("Aide"), QStringLiteral("Guide d'utilisation"));
    QVERIFY(open);
    open->trigger();

    QVERIFY(w->isVisible());
    QWidget* shown = control<QWidget>(w, "GuideUtilisation");
    QVERIFY(shown->isVisible());
    QCOMPARE(shown->windowTitle(), QStringLiteral("Guide d'utilisation"));
    // The main window's own message stays empty in both rows: a missing guide is reported in the
    // guide window only.
    QVERIFY(control<QLabel>(w, "Messereur")->text().isEmpty());
    QLabel* message = control<QLabel>(shown, "GuideMessage");
    if (present) {
        // The file holds "# Guide", so a first block reading "Guide" shows that the Markdown was
        // rendered and not displayed as plain text.
        QCOMPARE(control<QTextBrowser>(shown, "GuideText")->document()->begin().text(),
                 QStringLiteral("Guide"));
        QVERIFY(!message->isVisible());
    } else {
        QCOMPARE(message->text(),
                 QStringLiteral("Erreur : fichier introuvable « ") + guide + QStringLiteral(" »"));
        QVERIFY(message->isVisible());
    }
#ifndef _WIN32
    const QString started = world.startedOnlyAtBarrier(QStringLiteral("xdg-open"));
    QVERIFY2(started.isEmpty(), qPrintable(started));
#endif
}

void TstMenus::modalWindowBlocksTheMainWindow_data() {
    QTest::addColumn<QString>("entryText");
    QTest::addColumn<QString>("title");
    QTest::newRow("Infos") << QStringLiteral("Infos") << QStringLiteral("Infos");
    QTest::newRow("A propos") << QStringLiteral("A propos") << QStringLiteral("A propos");
}

// Clicks reach the main window through the window system, as a user's do:
// while the window is open they are refused, once it is closed they get through.
void TstMenus::modalWindowBlocksTheMainWindow() {
    QFETCH(QString, entryText);
    QFETCH(QString, title);
    TestWorld world;
    world.writeParam(Param{"/opt/ide", "/c", "/y", "/y/arduino-cli.yaml", "/a"});
    world.startSession();
    FormMain* w = world.window();
    QVERIFY(QTest::qWaitForWindowExposed(w));
    QVERIFY(control<QPushButton>(w, "ButtonOK0")->isVisible());
    // The spy counts from here to the end of the test, so the counts below are running totals.
    QSignalSpy clicks(control<QPushButton>(w, "ButtonOK0"), &QPushButton::clicked);
    QWindow* mainWindow = w->windowHandle();
    // The click is sent to the main window's QWindow, so the button's centre has to be expressed
    // in that window's coordinates. A button of 80 by 30 placed at (400, 300) gives (439, 314).
    const QPoint ok = control<QPushButton>(w, "ButtonOK0")
                          ->mapTo(w, control<QPushButton>(w, "ButtonOK0")->rect().center());

    QAction* open = entry(w, QStringLiteral("Aide"), entryText);
    // The entry is triggered from the event loop, as a user's click would be, and not from inside
    // this function.
    QTimer::singleShot(0, open, &QAction::trigger);
    QTRY_COMPARE(openWindows(w, title).size(), 1);
    QPointer<QDialog> d = openWindows(w, title).first();
    QVERIFY(QTest::qWaitForWindowExposed(d));
    QCOMPARE(QApplication::activeModalWidget(), d.data());

    // The QWindow overload matters: the one taking a widget delivers the event straight to it,
    // past the modal blocking this test is about.
    QTest::mouseClick(mainWindow, Qt::LeftButton, Qt::NoModifier, ok);
    // A click that does not arrive cannot be waited for, so the event loop gets 50 ms in which a
    // wrongly accepted one would show up.
    QTest::qWait(50);
    QCOMPARE(clicks.count(), 0);
    QVERIFY(d);

    d->close();
    // The second click must wait until the dialog is gone, otherwise it could still be refused.
    QTRY_VERIFY(d.isNull());
    QTest::mouseClick(mainWindow, Qt::LeftButton, Qt::NoModifier, ok);
    // This also validates the check for 0 above: the same point does reach the button, so it was
    // the open window that stopped the first click.
    QTRY_COMPARE(clicks.count(), 1);
}

// Supplies main() with a QApplication, which widgets require. The .moc include after it is needed
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TstMenus)
#include "tst_menus.moc"
