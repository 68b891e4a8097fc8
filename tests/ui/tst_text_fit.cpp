// No text cut off: the walk goes through every step of the main window and the tool's
// other windows (the boxes of the menus, the board versions window, the alert after a
// creation), in each language the tool speaks, and at each one every label and button in
// view shows its whole text inside the part of it the window shows (a label that wraps,
// within its height), or shows it elided with the whole text as its tooltip.

#include "support/TestSupport.h"
#include "ui/AlertWindow.h"
#include "ui/FormMain.h"
#include "ui/OverviewWindow.h"
#include "ui/Session.h"
#include "ui/support/WindowTest.h"
#include "workspace/messages/Message.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QProcess>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTreeWidget>
#include <QtTest>

#include <climits>

using namespace orvelin;
using namespace orvelin::test::window_helpers;

namespace {

// Folders named as some users name theirs: long enough that a path runs past the
// window's edge beside its question.
const QString kApplis = QStringLiteral(
    "Applications Arduino de l'atelier d'électronique, rangées par année et par classe");
const QString kCartes = QStringLiteral("Versions de cartes installées pour les applications");

const QChar kEllipsis(0x2026);

// Why a text elided in a label does not stand for its whole text (its tooltip): every
// piece around the "…" is in the whole text, in order, the first at its start and the
// last at its end. "" when it does.
QString elisionProblem(const QString& shown, const QString& whole) {
    if (whole.isEmpty() || whole == shown)
        return QStringLiteral("elided, with no whole text as its tooltip");
    const QStringList pieces = shown.split(kEllipsis);
    if (!whole.startsWith(pieces.first()) || !whole.endsWith(pieces.last()))
        return QStringLiteral("elided, its ends not those of its tooltip «%1»").arg(whole);
    qsizetype from = pieces.first().size();
    for (qsizetype i = 1; i + 1 < pieces.size(); ++i) {
        const qsizetype at = whole.indexOf(pieces[i], from);
        if (at < 0)
            return QStringLiteral("elided, «%1» not in its tooltip «%2»").arg(pieces[i], whole);
        from = at + pieces[i].size();
    }
    return {};
}

// Whether control `c`, in view over `inView` (its own coordinates' size), shows its whole
// text: a label or a button whose text needs more room than that is reported, unless a
// label shows it elided with the whole text as its tooltip.
void checkControl(QWidget* c, const QRect& inView, const QString& step, QStringList& found) {
    const auto report = [&](const QString& text, const QString& what) {
        found << QStringLiteral("%1: %2 «%3» %4").arg(step, c->objectName(), text, what);
    };
    if (auto* label = qobject_cast<QLabel*>(c)) {
        const QString text = label->text();
        if (text.isEmpty())
            return;
        if (text.contains(kEllipsis)) {
            if (const QString problem = elisionProblem(text, test::fullTextOf(label));
                !problem.isEmpty())
                report(text, problem);
        }
        // As the label lays it out, in the width the window shows of it.
        const QFontMetrics metrics(label->font());
        const int flags =
            Qt::AlignLeft | Qt::AlignTop | (label->wordWrap() ? int(Qt::TextWordWrap) : 0);
        const int width = std::min(label->contentsRect().width(), inView.width());
        const QRect used = metrics.boundingRect(
            QRect(0, 0, label->wordWrap() ? width : INT_MAX / 2, INT_MAX / 2), flags, text);
        if (used.width() > width)
            report(text, QStringLiteral("needs %1 px, %2 shown").arg(used.width()).arg(width));
        else if (label->wordWrap() && used.height() > inView.height())
            report(text, QStringLiteral("needs %1 px high, %2 shown")
                             .arg(used.height())
                             .arg(inView.height()));
    } else if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        const int needed = button->sizeHint().width();
        if (needed > inView.width())
            report(button->text(),
                   QStringLiteral("needs %1 px, %2 shown").arg(needed).arg(inView.width()));
    }
}

// What is cut off in the main window now: each label or button in view whose text needs
// more room than the window shows of it, unless a label shows it elided with the whole
// text as its tooltip. One line per control, naming the step.
QStringList cutTexts(FormMain* w, const QString& step) {
    QStringList found;
    QWidget* client = control<QWidget>(w, "client");
    for (QWidget* c : client->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // Out of sight on purpose (the OK of the executable, once it took the path).
        const QRect inView = c->geometry() & client->rect();
        if (!c->isVisible() || inView.isEmpty())
            continue;
        checkControl(c, inView, step, found);
    }
    return found;
}

// The same in another window of the tool (the alert, a box of the menus, the board
// versions window), whose labels and buttons stand in layouts: each in view within every
// widget around it.
QStringList cutTextsIn(QWidget* window, const QString& step) {
    QStringList found;
    for (QWidget* c : window->findChildren<QWidget*>()) {
        if (!c->isVisible() || !(qobject_cast<QLabel*>(c) || qobject_cast<QAbstractButton*>(c)))
            continue;
        QRect inView = c->rect();
        for (QWidget* w = c; w != window && w->parentWidget(); w = w->parentWidget())
            inView = inView.translated(w->pos()) & w->parentWidget()->rect();
        if (inView.isEmpty())
            continue;
        checkControl(c, inView, step, found);
    }
    return found;
}

} // namespace

class TestTextFit : public QObject {
    Q_OBJECT

    // Runs the current row in this test program started again with ORVELIN_LANGUE set to
    // `language` (unset when empty), and fails with its report when it fails.
    void runAlone(const QString& language) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        if (language.isEmpty())
            env.remove(QStringLiteral("ORVELIN_LANGUE"));
        else
            env.insert(QStringLiteral("ORVELIN_LANGUE"), language);
        QProcess run;
        run.setProcessEnvironment(env);
        run.setProcessChannelMode(QProcess::MergedChannels);
        run.start(QCoreApplication::applicationFilePath(),
                  {QStringLiteral("%1:%2").arg(QLatin1String(QTest::currentTestFunction()),
                                               QLatin1String(QTest::currentDataTag()))});
        QVERIFY2(run.waitForFinished(300000), "the row's own run did not end");
        const QString report = QString::fromUtf8(run.readAll());
        QVERIFY2(run.exitStatus() == QProcess::NormalExit && run.exitCode() == 0,
                 qPrintable(report));
        // A row that its own run did not find would pass without being walked.
        QVERIFY2(report.contains(QStringLiteral("PASS   : TestTextFit::%1(%2)")
                                     .arg(QLatin1String(QTest::currentTestFunction()),
                                          QLatin1String(QTest::currentDataTag()))),
                 qPrintable(report));
    }

private slots:
    // The languages the tool speaks: the walk runs once in each. An empty value leaves
    // ORVELIN_LANGUE unset, which is French.
    void everyStepShowsWholeTexts_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("français") << QString();
        QTest::newRow("english") << QStringLiteral("en");
    }

    // From the first use to a correction that proposes an updated IDE, through the name,
    // the question about an existing program and the board choice.
    void everyStepShowsWholeTexts() {
        QFETCH(QString, language);
        // The run's language is read once per process: a row in another language than
        // this program's runs in a program of its own, this one started on that row alone.
        if (languageFor(language.isEmpty() ? nullptr : qPrintable(language)) !=
            currentLanguage()) {
            runAlone(language);
            return;
        }

        test::TestWorld world;
        const QString cartes = world.makeDir(kCartes);
        world.makeDir(kCartes + QStringLiteral("/Uno"));
        const QString applis = world.makeDir(kApplis);
        world.makeDir(kApplis + QStringLiteral("/Robot1/Docs"));
        const QString yaml =
            world.makeFile(QStringLiteral("ide/arduino-cli.yaml"), "directories:\n  data: /d\n");
        // The IDE the settings name has been updated under a new name beside it: the
        // correction proposes the new one.
        const QString ideFolder = world.makeDir(QStringLiteral("Logiciels Arduino"));
        const QString oldIde = ideFolder + QLatin1Char('/') + QLatin1String(kOldIde);
        const QString newIde = ideFolder + QLatin1Char('/') + QLatin1String(kNewIde);
        QVERIFY(QFile::copy(test::fakeIdePath(), newIde));
        QFile::setPermissions(newIde, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                          QFileDevice::ExeOwner);

        QStringList cut;
        const auto look = [&](FormMain* w, const char* step) {
            QCoreApplication::processEvents();
            cut << cutTexts(w, QLatin1String(step));
        };

        // First use: the three questions, each answered.
        world.startSession();
        FormMain* w = world.window();
        look(w, "first use");
        auto* exe = control<QLineEdit>(w, "TBExeArd");
        exe->setText(QDir::toNativeSeparators(oldIde));
        QTest::keyClick(exe, Qt::Key_Return);
        look(w, "executable given");
        world.choosers().files.push_back(yaml);
        QTest::mouseClick(control<QPushButton>(w, "BoutYaml"), Qt::LeftButton);
        look(w, "configuration file given");
        world.choosers().folders.push_back(cartes);
        QTest::mouseClick(control<QPushButton>(w, "BoutParam"), Qt::LeftButton);
        look(w, "board-versions folder given");
        world.choosers().folders.push_back(applis);
        QTest::mouseClick(control<QPushButton>(w, "ButtonSelect"), Qt::LeftButton);
        look(w, "applications folder given");
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
        look(w, "name asked, settings saved");

        // The name: refused, a new program and its board choice, an existing one.
        auto* name = control<QLineEdit>(w, "TextBox1");
        auto* nameOk = control<QPushButton>(w, "ButtonOK1");
        const auto giveName = [&](const QString& text) {
            name->clear();
            QTest::keyClicks(name, text);
            QTest::mouseClick(nameOk, Qt::LeftButton);
        };
        giveName(QStringLiteral("abc"));
        look(w, "name too short");
        giveName(QStringLiteral("Nouveau"));
        look(w, "new program, no version chosen");
        // The list's last entry asks for a new board version, whatever its words.
        auto* list = control<QComboBox>(w, "ComboBox");
        test::chooseInList(list, list->itemText(list->count() - 1));
        look(w, "new board version asked");
        QTest::keyClicks(control<QLineEdit>(w, "TextBox"), QStringLiteral("../Evasion"));
        QTest::mouseClick(control<QPushButton>(w, "Boutonvalid"), Qt::LeftButton);
        look(w, "new board version refused");
        test::chooseInList(list, QStringLiteral("Uno"));
        look(w, "listed board version chosen");
        giveName(QStringLiteral("Robot1"));
        look(w, "existing program: the question");
        QTest::mouseClick(control<QRadioButton>(w, "RadioBout2"), Qt::LeftButton);
        look(w, "existing program: another name asked");
        QTest::keyClick(name, Qt::Key_Backspace);
        look(w, "name changed after its OK");

        // The boxes of the menus, and the board versions window with a version's detail
        // and a refusal.
        const auto lookIn = [&](QWidget* window, const char* step) {
            QCoreApplication::processEvents();
            cut << cutTextsIn(window, QLatin1String(step));
        };
        for (const char* entry : {"AffAbout", "AffInfo"}) {
            control<QAction>(w, entry)->trigger();
            // The box closed before goes when the events are next processed.
            QList<QPointer<QDialog>> boxes;
            for (QDialog* box : w->findChildren<QDialog*>())
                boxes << box;
            for (const QPointer<QDialog>& box : boxes) {
                if (!box || !box->isVisible())
                    continue;
                lookIn(box, entry);
                if (box)
                    box->close();
            }
        }
        control<QAction>(w, "AffVersions")->trigger();
        QPointer<OverviewWindow> overview = w->findChild<OverviewWindow*>();
        QVERIFY(overview);
        QTRY_COMPARE(overview->sizesPending(), 0);
        lookIn(overview, "board versions window");
        overview->versionsList()->setCurrentItem(overview->versionsList()->topLevelItem(0));
        overview->programsList()->clearSelection();
        QTest::mouseClick(overview->openProgramButton(), Qt::LeftButton);
        lookIn(overview, "board versions window: a version's detail, a refusal");
        overview->close();
        QTRY_VERIFY(!overview);

        // A returning start, whose executable is gone: the check under the settings, then
        // the correction that proposes the updated IDE, left with Annuler, then saved.
        world.startSession();
        w = world.window();
        look(w, "returning start");
        // The menu entry by its name: its text is the language's.
        QAction* correct = control<QAction>(w, "ModifParam");
        correct->trigger();
        QVERIFY(control<QPushButton>(w, "BoutAnnuler")->isVisible());
        look(w, "correction, updated IDE proposed");
        QTest::mouseClick(control<QPushButton>(w, "BoutAnnuler"), Qt::LeftButton);
        look(w, "correction left");
        correct->trigger();
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
        look(w, "correction saved");
        correct->trigger();
        look(w, "correction, nothing proposed");

        // A program made on a new board version: the alert naming the version.
        world.startSession();
        w = world.window();
        QTest::mouseClick(control<QPushButton>(w, "ButtonOK0"), Qt::LeftButton);
        name = control<QLineEdit>(w, "TextBox1");
        nameOk = control<QPushButton>(w, "ButtonOK1");
        giveName(QStringLiteral("Nouveau"));
        list = control<QComboBox>(w, "ComboBox");
        test::chooseInList(list, list->itemText(list->count() - 1));
        QTest::keyClicks(control<QLineEdit>(w, "TextBox"), QStringLiteral("Mega"));
        QTest::mouseClick(control<QPushButton>(w, "Boutonvalid"), Qt::LeftButton);
        QTRY_VERIFY(world.session()->alertWindow() && world.session()->alertWindow()->isVisible());
        lookIn(world.session()->alertWindow(), "creation: the alert");

        // One line each (a test's message is cut short when long).
        for (const QString& line : cut)
            qWarning("cut off at %s", qPrintable(line));
        QVERIFY2(cut.isEmpty(), qPrintable(QStringLiteral("%1 texts cut off").arg(cut.size())));
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_text_fit.moc"
