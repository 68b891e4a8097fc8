// The window "Guide d'utilisation", offscreen: the menu entry opens it inside the tool
// (nothing else started), with the guide installed beside the tool, its pictures, its
// table of contents leading to the headings, the search field, links to web pages handed
// to the desktop's browser, and a guide that is not there said in the window.

#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/GuideWindow.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QTest>
#include <QTextBlock>
#include <QTextBrowser>
#include <QTextDocument>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// The guide the tool finds beside itself (the build tree's, as the installed one).
QString installedGuide() {
    return QString::fromStdString(TestWorld::defaultStartupValues().guideFile);
}

QString guideText(const QString& file) {
    QFile f(QDir::fromNativeSeparators(file));
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// Opens the guide through its menu entry and waits for its window to be the active one.
GuideWindow* openGuide(FormMain* w) {
    QAction* entry = menuEntry(w, QStringLiteral("Aide"), QStringLiteral("Guide d'utilisation"));
    if (!entry)
        qFatal("no entry \"Guide d'utilisation\" in the menu \"Aide\"");
    entry->trigger();
    auto* guide = control<GuideWindow>(w, "GuideUtilisation");
    if (!QTest::qWaitForWindowActive(guide))
        qWarning("the guide's window did not become the active one");
    return guide;
}

QTextBrowser* textOf(GuideWindow* guide) {
    return control<QTextBrowser>(guide, "GuideText");
}

// The heading block whose text is `text`; an invalid block when there is none.
QTextBlock heading(const QTextDocument* document, const QString& text) {
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().headingLevel() > 0 && b.text() == text)
            return b;
    return {};
}

// The first heading block whose text starts with `start`.
QTextBlock headingStarting(const QTextDocument* document, const QString& start) {
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().headingLevel() > 0 && b.text().startsWith(start))
            return b;
    return {};
}

// The link of the document whose target is `href`: a cursor over its text.
QTextCursor linkTo(const QTextDocument* document, const QString& href) {
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            if (f.charFormat().isAnchor() && f.charFormat().anchorHref() == href) {
                QTextCursor c(const_cast<QTextDocument*>(document));
                c.setPosition(f.position());
                c.setPosition(f.position() + f.length(), QTextCursor::KeepAnchor);
                return c;
            }
        }
    return {};
}

// Every link target of the document, in order.
QStringList linkTargets(const QTextDocument* document) {
    QStringList targets;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (format.isAnchor() && !format.anchorHref().isEmpty())
                targets << format.anchorHref();
        }
    return targets;
}

// Clicks the middle of a link's text, as a user does.
void clickLink(QTextBrowser* text, const QTextCursor& link) {
    QTextCursor middle(link);
    middle.setPosition((link.selectionStart() + link.selectionEnd()) / 2);
    const QPoint at = text->cursorRect(middle).center();
    QTest::mouseClick(text->viewport(), Qt::LeftButton, Qt::NoModifier, at);
}

// Whether the text at `cursor` is inside what the text field shows now.
bool inView(QTextBrowser* text, const QTextCursor& cursor) {
    return text->viewport()->rect().contains(text->cursorRect(cursor));
}

} // namespace

class TstGuideWindow : public QObject {
    Q_OBJECT

private slots:
    void menuEntryOpensOneWindowInsideTheTool();
    void picturesAreShown();
    void headingAnchors_data();
    void headingAnchors();
    void tableOfContentsLeadsToTheHeadings();
    void repeatedHeadingsAreToldApart();
    void searchFindsAWordOfSection8();
    void searchKeysGoBothWaysAndSayWhenNothingMatches();
    void webLinksGoToTheBrowser();
    void missingGuideIsSaidInTheWindow();
};

// "Guide d'utilisation" opens a window of the tool showing the installed guide; no
// program of the desktop is started. There is one such window: opening it again brings
// it back, closed or not, at the size it had.
void TstGuideWindow::menuEntryOpensOneWindowInsideTheTool() {
    TestWorld world;
    world.addRecordingTool(QStringLiteral("xdg-open"));
    world.startSession();
    FormMain* w = world.window();
    GuideWindow* guide = openGuide(w);

    QVERIFY(guide->isVisible());
    QVERIFY(guide->isWindow());
    QCOMPARE(guide->windowTitle(), QStringLiteral("Guide d'utilisation"));
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(guide));
    QVERIFY(w->isVisible());
    QVERIFY(control<QLabel>(w, "Messereur")->text().isEmpty());
    QVERIFY(!control<QLabel>(guide, "GuideMessage")->isVisible());
    // The guide's own first heading and its last section, read from the file itself.
    const QString source = guideText(installedGuide());
    const QString title = source.section(QLatin1Char('\n'), 0, 0).mid(2);
    QCOMPARE(title, QStringLiteral("Orvelin : guide d'utilisation"));
    const QTextDocument* document = textOf(guide)->document();
    QCOMPARE(document->begin().text(), title);
    QVERIFY(heading(document, QStringLiteral("13. Petits plus")).isValid());

    // Closed, then opened again: the same window, the size it was given.
    guide->resize(610, 470);
    const QSize size = guide->size();
    guide->close();
    QVERIFY(!guide->isVisible());
    QCOMPARE(openGuide(w), guide);
    QVERIFY(guide->isVisible());
    QCOMPARE(guide->size(), size);
    // Opened while it is open, behind the main window: brought to the front.
    w->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(w));
    QCOMPARE(openGuide(w), guide);
    QCOMPARE(QApplication::activeWindow(), static_cast<QWidget*>(guide));
    QCOMPARE(w->findChildren<GuideWindow*>().size(), 1);

#ifndef _WIN32
    const QString started = world.startedOnlyAtBarrier(QStringLiteral("xdg-open"));
    QVERIFY2(started.isEmpty(), qPrintable(started));
#endif
}

// Every picture the guide names is loaded from its images folder beside it: the
// document's resource is the picture itself, not a placeholder for a missing one.
void TstGuideWindow::picturesAreShown() {
    TestWorld world;
    world.startSession();
    GuideWindow* guide = openGuide(world.window());
    const QTextDocument* document = textOf(guide)->document();
    const QString folder = QFileInfo(QDir::fromNativeSeparators(installedGuide())).absolutePath();

    QStringList named;
    const QRegularExpression picture(QStringLiteral("!\\[[^\\]]*\\]\\(([^)]+)\\)"));
    for (const QRegularExpressionMatch& m : picture.globalMatch(guideText(installedGuide())))
        named << m.captured(1);
    QVERIFY(named.size() >= 5);

    QStringList shown;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextCharFormat format = it.fragment().charFormat();
            if (!format.isImageFormat())
                continue;
            const QString name = format.toImageFormat().name();
            shown << name;
            const QImage onDisk(folder + QLatin1Char('/') + name);
            QVERIFY2(!onDisk.isNull(), qPrintable(name));
            const QVariant resource = document->resource(QTextDocument::ImageResource, QUrl(name));
            QImage loaded;
            if (resource.typeId() == QMetaType::QByteArray)
                loaded.loadFromData(resource.toByteArray());
            else if (resource.typeId() == QMetaType::QPixmap)
                loaded = resource.value<QPixmap>().toImage();
            else if (resource.typeId() == QMetaType::QImage)
                loaded = resource.value<QImage>();
            QVERIFY2(!loaded.isNull(), qPrintable(name));
            QCOMPARE(loaded.size(), onDisk.size());
            QCOMPARE(loaded.convertToFormat(QImage::Format_ARGB32),
                     onDisk.convertToFormat(QImage::Format_ARGB32));
        }
    QCOMPARE(shown, named);

    // Drawn at their own size when there is room, else as wide as the text, in proportion.
    QTextBrowser* text = textOf(guide);
    for (const int windowWidth : {1100, 420}) {
        guide->resize(windowWidth, 500);
        QTRY_COMPARE(guide->width(), windowWidth);
        QTest::qWait(1);
        const int room = text->viewport()->width();
        for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
            for (auto it = b.begin(); !it.atEnd(); ++it) {
                const QTextCharFormat format = it.fragment().charFormat();
                if (!format.isImageFormat())
                    continue;
                const QTextImageFormat picture = format.toImageFormat();
                const QSize own = QImage(folder + QLatin1Char('/') + picture.name()).size();
                const QString what = QStringLiteral("%1 at %2").arg(picture.name()).arg(windowWidth);
                if (own.width() < room - 40)
                    QVERIFY2(qRound(picture.width()) == own.width(), qPrintable(what));
                else
                    QVERIFY2(picture.width() <= room && picture.width() > room - 40,
                             qPrintable(what));
                QVERIFY2(qAbs(picture.height() * own.width() - picture.width() * own.height()) <
                             own.width(),
                         qPrintable(what));
            }
    }
}

void TstGuideWindow::headingAnchors_data() {
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("anchor");
    // As the guide's own table of contents writes its links.
    QTest::newRow("nombre et points") << QStringLiteral("1. Installer Orvelin")
                                      << QStringLiteral("1-installer-orvelin");
    QTest::newRow("deux-points, accents")
        << QStringLiteral("2. Première utilisation : les quatre questions")
        << QStringLiteral("2-première-utilisation--les-quatre-questions");
    QTest::newRow("guillemets") << QStringLiteral("4. Le rappel rouge « MESSAGE IMPORTANT »")
                                << QStringLiteral("4-le-rappel-rouge--message-important-");
    QTest::newRow("apostrophe") << QStringLiteral("12. Les messages d'Orvelin et que faire")
                                << QStringLiteral("12-les-messages-dorvelin-et-que-faire");
    QTest::newRow("virgule") << QStringLiteral("Debian, Ubuntu et dérivées")
                             << QStringLiteral("debian-ubuntu-et-dérivées");
    QTest::newRow("tiret et souligné") << QStringLiteral("Mise_à_jour et A-B / C")
                                       << QStringLiteral("mise_à_jour-et-a-b--c");
}

void TstGuideWindow::headingAnchors() {
    QFETCH(QString, text);
    QFETCH(QString, anchor);
    QCOMPARE(GuideWindow::headingAnchor(text), anchor);
}

// Every link of the table of contents names a heading of the guide; a click on one
// brings its heading to the top of the text, the text cursor there.
void TstGuideWindow::tableOfContentsLeadsToTheHeadings() {
    TestWorld world;
    world.startSession();
    GuideWindow* guide = openGuide(world.window());
    QTextBrowser* text = textOf(guide);
    const QTextDocument* document = text->document();

    const QStringList targets = linkTargets(document);
    QVERIFY(targets.size() >= 13);
    for (const QString& target : targets) {
        QVERIFY2(target.startsWith(QLatin1Char('#')), qPrintable(target));
        QVERIFY2(guide->goToAnchor(QUrl(target).fragment(QUrl::FullyDecoded)), qPrintable(target));
    }
    text->verticalScrollBar()->setValue(0);
    text->moveCursor(QTextCursor::Start);

    const QTextBlock section8 = headingStarting(document, QStringLiteral("8. "));
    QVERIFY(section8.isValid());
    const QTextCursor atHeading(section8);
    QVERIFY(!inView(text, atHeading));
    const QTextCursor link =
        linkTo(document, QStringLiteral("#") + GuideWindow::headingAnchor(section8.text()));
    QVERIFY(!link.isNull());
    QCOMPARE(link.selectedText(), section8.text().mid(3));
    QVERIFY(inView(text, link));
    clickLink(text, link);

    QTRY_VERIFY(inView(text, atHeading));
    const QRect shown = text->cursorRect(atHeading);
    QVERIFY2(shown.top() < text->viewport()->height() / 8, qPrintable(QString::number(shown.top())));
    QCOMPARE(text->textCursor().block().blockNumber(), section8.blockNumber());
    QVERIFY(control<QLabel>(guide, "GuideStatus")->text().isEmpty());
}

// Two headings of the same text are told apart as links name them: the second is
// "-1"; a link to no heading is said.
void TstGuideWindow::repeatedHeadingsAreToldApart() {
    TestWorld world;
    StartupValues values = TestWorld::defaultStartupValues();
    const QString file = world.makeFile(
        QStringLiteral("doc/guide.md"),
        "# Essai\n\n[premier](#notes) [second](#notes-1) [aucun](#notes-2)\n\n"
        "## Notes\n\nun\n\n## Notes\n\ndeux\n");
    values.guideFile = QDir::toNativeSeparators(file).toStdString();
    world.startSession(values);
    GuideWindow* guide = openGuide(world.window());
    QTextBrowser* text = textOf(guide);
    const QTextDocument* document = text->document();
    QList<int> notes;
    for (QTextBlock b = document->begin(); b.isValid(); b = b.next())
        if (b.blockFormat().headingLevel() > 0 && b.text() == QStringLiteral("Notes"))
            notes << b.blockNumber();
    QCOMPARE(notes.size(), 2);

    clickLink(text, linkTo(document, QStringLiteral("#notes-1")));
    QCOMPARE(text->textCursor().block().blockNumber(), notes[1]);
    clickLink(text, linkTo(document, QStringLiteral("#notes")));
    QCOMPARE(text->textCursor().block().blockNumber(), notes[0]);
    auto* status = control<QLabel>(guide, "GuideStatus");
    QVERIFY(status->text().isEmpty());
    clickLink(text, linkTo(document, QStringLiteral("#notes-2")));
    QCOMPARE(status->text(), QStringLiteral("Section introuvable : notes-2"));
}

// A word that the guide has in section 8 alone, looked for from the top: Ctrl+F, the
// word, Enter. It is shown, selected and marked, inside section 8.
void TstGuideWindow::searchFindsAWordOfSection8() {
    // The word, chosen from the guide's own text: in section 8, nowhere else.
    const QStringList lines = guideText(installedGuide()).split(QLatin1Char('\n'));
    qsizetype start = -1, end = lines.size();
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines[i].startsWith(QStringLiteral("## 8.")))
            start = i;
        else if (start >= 0 && lines[i].startsWith(QStringLiteral("## "))) {
            end = i;
            break;
        }
    }
    QVERIFY(start >= 0);
    const QString section = lines.mid(start, end - start).join(QLatin1Char('\n'));
    const QString rest =
        (lines.mid(0, start) + lines.mid(end)).join(QLatin1Char('\n')).toLower();
    QString word;
    static const QRegularExpression words(QStringLiteral("[^\\W\\d_]{6,}"),
                                          QRegularExpression::UseUnicodePropertiesOption);
    for (const QRegularExpressionMatch& m : words.globalMatch(section))
        if (!rest.contains(m.captured().toLower())) {
            word = m.captured();
            break;
        }
    QVERIFY2(!word.isEmpty(), "no word of section 8 is found in it alone");

    TestWorld world;
    world.startSession();
    GuideWindow* guide = openGuide(world.window());
    QTextBrowser* text = textOf(guide);
    auto* search = control<QLineEdit>(guide, "GuideSearch");
    QTest::keyClick(guide, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(search->hasFocus());
    orvelin::test::typeText(search, word);
    QTest::keyClick(search, Qt::Key_Return);

    const QTextCursor found = text->textCursor();
    QCOMPARE(found.selectedText().toLower(), word.toLower());
    const QTextDocument* document = text->document();
    const int from = headingStarting(document, QStringLiteral("8. ")).position();
    const int to = headingStarting(document, QStringLiteral("9. ")).position();
    QVERIFY2(found.selectionStart() > from && found.selectionEnd() < to,
             qPrintable(QStringLiteral("%1 not in %2..%3").arg(found.selectionStart()).arg(from).arg(to)));
    QVERIFY(inView(text, found));
    const QList<QTextEdit::ExtraSelection> marked = text->extraSelections();
    QCOMPARE(marked.size(), 1);
    QCOMPARE(marked.first().cursor.selectionStart(), found.selectionStart());
    QCOMPARE(marked.first().cursor.selectionEnd(), found.selectionEnd());
    QVERIFY(marked.first().format.background().style() != Qt::NoBrush);
    QVERIFY(control<QLabel>(guide, "GuideStatus")->text().isEmpty());
    QVERIFY(search->hasFocus());
}

// In a guide of three "alpha": Enter and F3 go forward, Shift+F3 back, each on from the
// other end when there is none that way; a word the guide lacks is said.
void TstGuideWindow::searchKeysGoBothWaysAndSayWhenNothingMatches() {
    TestWorld world;
    StartupValues values = TestWorld::defaultStartupValues();
    const QString file =
        world.makeFile(QStringLiteral("doc orvelin/guide.md"),
                       "# Essai\n\nAlpha un.\n\n## Deux\n\nbeta alpha deux\n\n## Trois\n\nfin ALPHA\n");
    values.guideFile = QDir::toNativeSeparators(file).toStdString();
    world.startSession(values);
    GuideWindow* guide = openGuide(world.window());
    QTextBrowser* text = textOf(guide);
    auto* search = control<QLineEdit>(guide, "GuideSearch");
    auto* status = control<QLabel>(guide, "GuideStatus");

    // Where each "alpha" is, whatever its case, in the text shown.
    const QString plain = text->document()->toPlainText().toLower();
    QList<int> at;
    for (int i = plain.indexOf(QStringLiteral("alpha")); i >= 0;
         i = plain.indexOf(QStringLiteral("alpha"), i + 1))
        at << i;
    QCOMPARE(at.size(), 3);

    QTest::keyClick(guide, Qt::Key_F, Qt::ControlModifier);
    QTRY_VERIFY(search->hasFocus());
    orvelin::test::typeText(search, QStringLiteral("alpha"));

    struct Step {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        int occurrence;
        QString status;
    };
    const QString fromStart = QStringLiteral("Reprise depuis le début du guide");
    const QString fromEnd = QStringLiteral("Reprise depuis la fin du guide");
    const Step steps[] = {
        {Qt::Key_Return, Qt::NoModifier, 0, {}},
        {Qt::Key_F3, Qt::NoModifier, 1, {}},
        {Qt::Key_Return, Qt::NoModifier, 2, {}},
        {Qt::Key_F3, Qt::NoModifier, 0, fromStart},
        {Qt::Key_F3, Qt::ShiftModifier, 2, fromEnd},
        {Qt::Key_F3, Qt::ShiftModifier, 1, {}},
        {Qt::Key_F3, Qt::ShiftModifier, 0, {}},
    };
    int n = 0;
    for (const Step& step : steps) {
        QTest::keyClick(search, step.key, step.modifiers);
        const QString where = QStringLiteral("step %1").arg(++n);
        QCOMPARE(text->textCursor().selectionStart(), at[step.occurrence]);
        QVERIFY2(text->textCursor().selectedText().compare(QStringLiteral("alpha"),
                                                            Qt::CaseInsensitive) == 0,
                 qPrintable(where));
        QCOMPARE(text->extraSelections().size(), 1);
        QCOMPARE(status->text(), step.status);
    }
    // The buttons do as the keys.
    QTest::mouseClick(control<QPushButton>(guide, "GuideNext"), Qt::LeftButton);
    QCOMPARE(text->textCursor().selectionStart(), at[1]);
    QTest::mouseClick(control<QPushButton>(guide, "GuidePrevious"), Qt::LeftButton);
    QCOMPARE(text->textCursor().selectionStart(), at[0]);

    // A word that is not there: said, nothing marked, the place kept.
    search->selectAll();
    orvelin::test::typeText(search, QStringLiteral("gamma"));
    QTest::keyClick(search, Qt::Key_Return);
    QCOMPARE(status->text(), QStringLiteral("« gamma » introuvable dans le guide"));
    QVERIFY(status->isVisible());
    QVERIFY(text->extraSelections().isEmpty());
    QCOMPARE(text->textCursor().selectionStart(), at[0]);
    // Typing again clears the message.
    QTest::keyClick(search, Qt::Key_Backspace);
    QVERIFY(status->text().isEmpty());
}

// A link to a web page is handed to the desktop's browser (xdg-open, a stand-in first
// on PATH); a link to a file beside the guide is not opened.
void TstGuideWindow::webLinksGoToTheBrowser() {
#ifdef _WIN32
    QSKIP("Windows hands a web address to its shell's browser, which has no stand-in to "
          "record it");
#else
    TestWorld world;
    world.addRecordingTool(QStringLiteral("xdg-open"));
    StartupValues values = TestWorld::defaultStartupValues();
    const QString file = world.makeFile(
        QStringLiteral("doc/guide.md"),
        "# Essai\n\nVoir [le site](https://exemple.org/page?x=1#haut) ou [une note](note.md).\n");
    values.guideFile = file.toStdString();
    world.startSession(values);
    GuideWindow* guide = openGuide(world.window());
    QTextBrowser* text = textOf(guide);
    auto* status = control<QLabel>(guide, "GuideStatus");

    clickLink(text, linkTo(text->document(), QStringLiteral("note.md")));
    QCOMPARE(status->text(), QStringLiteral("Lien non suivi : note.md"));
    clickLink(text, linkTo(text->document(), QStringLiteral("https://exemple.org/page?x=1#haut")));
    QVERIFY(status->text().isEmpty());
    QVERIFY(guide->isVisible());
    QTRY_COMPARE(world.callsOf(QStringLiteral("xdg-open")),
                 (QList<QStringList>{{QStringLiteral("https://exemple.org/page?x=1#haut")}}));
#endif
}

// A guide that is not there is said in the window, with the words the tool uses for any
// missing file; once it is there, the next opening shows it.
void TstGuideWindow::missingGuideIsSaidInTheWindow() {
    TestWorld world;
    world.addRecordingTool(QStringLiteral("xdg-open"));
    StartupValues values = TestWorld::defaultStartupValues();
    const QString file = QDir::toNativeSeparators(world.path(QStringLiteral("doc orvelin/guide.md")));
    values.guideFile = file.toStdString();
    world.startSession(values);
    FormMain* w = world.window();
    GuideWindow* guide = openGuide(w);

    auto* message = control<QLabel>(guide, "GuideMessage");
    QVERIFY(guide->isVisible());
    QVERIFY(message->isVisible());
    QCOMPARE(message->text(),
             QStringLiteral("Erreur : fichier introuvable « ") + file + QStringLiteral(" »"));
    QVERIFY(!textOf(guide)->isVisible());
    QVERIFY(!control<QLineEdit>(guide, "GuideSearch")->isEnabled());
    QVERIFY(control<QLabel>(w, "Messereur")->text().isEmpty());

    world.makeFile(QStringLiteral("doc orvelin/guide.md"), "# Le guide\n\nTexte.\n");
    guide->close();
    QCOMPARE(openGuide(w), guide);
    QVERIFY(!message->isVisible());
    QVERIFY(textOf(guide)->isVisible());
    QCOMPARE(textOf(guide)->document()->begin().text(), QStringLiteral("Le guide"));
    QVERIFY(control<QLineEdit>(guide, "GuideSearch")->isEnabled());
#ifndef _WIN32
    const QString started = world.startedOnlyAtBarrier(QStringLiteral("xdg-open"));
    QVERIFY2(started.isEmpty(), qPrintable(started));
#endif
}

QTEST_MAIN(TstGuideWindow)
#include "tst_guide_window.moc"
