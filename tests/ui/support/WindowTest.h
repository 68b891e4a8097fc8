#pragma once
// What the window tests share: the main window's controls found by their objectName (as
// the window's table of controls names them), and a world whose saved settings all hold,
// started in returning mode, with the name step's usual moves.

#include "support/TestSupport.h"

#include <QAction>
#include <QByteArray>
#include <QMainWindow>
#include <QPointer>
#include <QSignalSpy>
#include <QString>
#include <QStringList>
#include <QTest>
#include <QTreeWidget>
#include <QWidget>

#include <memory>
#include <string>

namespace orvelin {
class FormMain;
}

// Runs a checking helper and leaves the test at its first failure.
#define CHECK(call)                                                                                \
    do {                                                                                           \
        call;                                                                                      \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

namespace orvelin::test {

// The IDE's executable as its download names it, an older and a newer release: the
// settings check finds the newer one beside the older.
#ifdef _WIN32
inline constexpr const char* kOldIde = "arduino-ide_2.3.6_Windows_64bit.exe";
inline constexpr const char* kNewIde = "arduino-ide_2.3.7_Windows_64bit.exe";
#else
inline constexpr const char* kOldIde = "arduino-ide_2.3.6_Linux_64bit.AppImage";
inline constexpr const char* kNewIde = "arduino-ide_2.3.7_Linux_64bit.AppImage";
#endif

// The IDE's configuration as it is before the tool: it belongs to no program.
inline const QByteArray kIdeConfigBeforeTool = "directories:\n"
                                               "  data: /opt/arduino/data\n"
                                               "  user: /opt/arduino/user\n"
                                               "locale: fr\n";

// The control named `name` in `window` (the main window, or any window of the tool). A
// name that finds nothing is the test's own mistake: the test program stops, naming it.
template <typename T = QWidget> T* control(const QWidget* window, const char* name) {
    T* found = window ? window->findChild<T*>(QLatin1String(name)) : nullptr;
    if (!found)
        qFatal("no control named %s of that kind in the window", name);
    return found;
}

// Every control of the main window, in the order of its table of controls.
QList<QWidget*> windowControls(const QWidget* window);

// The entry `text` of the menu `menu` of a window's menu bar; nullptr when there is none.
QAction* menuEntry(QMainWindow* window, const QString& menu, const QString& text);

// A world whose saved settings all hold: the board versions `boards` in Cartes, an empty
// applications folder Applis, the IDE's configuration ide/arduino-cli.yaml holding
// `ideConfig`, the fake IDE first on PATH reading it, and a recording stand-in for each of
// `tools` (the desktop tools; none on Windows, which has no such tools).
struct WindowWorld {
    TestWorld world;
    Param param;
    QString cartes, applis, yamlFile, ide;
    QPointer<FormMain> w;
    // The session's end, from start() on.
    std::unique_ptr<QSignalSpy> ended;

    WindowWorld(const QStringList& boards, const QByteArray& ideConfig, const QStringList& tools);

    // Writes the parameter file and starts the tool in returning mode.
    FormMain* start();
    FormMain* start(const StartupValues& values);

    // The name field emptied, the name typed key by key, then its "OK".
    void typeName(const QString& name);
    // "OK" on the settings while it is shown, then the name as typeName gives it.
    void confirmName(const QString& name);
};

} // namespace orvelin::test

// What every window test names without its namespace, with one
// `using namespace orvelin::test::window_helpers;`.
namespace orvelin::test::window_helpers {
using test::bytesOf;
using test::control;
using test::kNewIde;
using test::kOldIde;
using test::directoriesEntry;
using test::menuEntry;
using test::native;
using test::StreamCapture;
using test::TestWorld;
using test::textOf;
using test::typeText;

// The texts of a list's row, column by column; none for a row that is not there.
inline QStringList rowOf(QTreeWidget* list, int row) {
    QStringList texts;
    QTreeWidgetItem* item = list ? list->topLevelItem(row) : nullptr;
    for (int c = 0; item && c < list->columnCount(); ++c)
        texts << item->text(c);
    return texts;
}

// Lines ended as the tool writes a file it makes on this system: "\r\n" on Windows.
inline QByteArray hostLineEnds(QByteArray lines) {
#ifdef _WIN32
    lines.replace("\n", "\r\n");
#endif
    return lines;
}

// A UTF-8 text of the core as Qt text.
inline QString q(const std::string& s) {
    return QString::fromStdString(s);
}
} // namespace orvelin::test::window_helpers
