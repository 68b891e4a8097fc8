/*
 * Gives the window tests one way to build a world, start the tool on it and go through the name
 * step. WindowWorld's constructor makes the folders and files and fills param from them; start()
 * writes param to disk and opens the session, so a test changes param or breaks the files in
 * between. The helpers that type and click work on w, which start() sets, and stop the test
 * program through control() when a name is not found.
 */
#include "ui/support/WindowTest.h"

#include "ui/FormMain.h"
#include "ui/Session.h"

#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QtTest>

namespace orvelin::test {

QList<QWidget*> windowControls(const QWidget* window) {
    return control<QWidget>(window, "client")->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
}

QAction* menuEntry(QMainWindow* window, const QString& menu, const QString& text) {
    for (QAction* m : window->menuBar()->actions())
        if (m->text() == menu && m->menu())
            for (QAction* a : m->menu()->actions())
                if (a->text() == text)
                    return a;
    return nullptr;
}

WindowWorld::WindowWorld(const QStringList& boards, const QByteArray& ideConfig,
                         const QStringList& tools) {
    cartes = world.makeDir(QStringLiteral("Cartes"));
    for (const QString& board : boards)
        world.makeDir(QStringLiteral("Cartes/") + board);
    applis = world.makeDir(QStringLiteral("Applis"));
    yamlFile = world.makeFile(QStringLiteral("ide/arduino-cli.yaml"), ideConfig);
    for (const QString& tool : tools)
        world.addRecordingTool(tool);
    ide = world.useFakeIde(yamlFile);
    param.PathExe = ide.toStdString();
    param.CartesPath = cartes.toStdString();
    param.YamlPath = world.path(QStringLiteral("ide")).toStdString();
    param.YamlFile = yamlFile.toStdString();
    param.RepertApplis = applis.toStdString();
}

FormMain* WindowWorld::start() {
    return start(TestWorld::defaultStartupValues());
}

FormMain* WindowWorld::start(const StartupValues& values) {
    world.writeParam(param);
    Session& session = world.startSession(values);
    w = world.window();
    // Watched only once startSession() has returned: an end signalled during the start-up itself
    // is not counted.
    ended = std::make_unique<QSignalSpy>(&session, &Session::finished);
    return w;
}

void WindowWorld::typeName(const QString& name) {
    auto* field = control<QLineEdit>(w, "TextBox1");
    field->clear();
    QTest::keyClicks(field, name);
    QTest::mouseClick(control<QPushButton>(w, "ButtonOK1"), Qt::LeftButton);
}

void WindowWorld::confirmName(const QString& name) {
    // ButtonOK0 may already be hidden, when the settings were confirmed earlier; the name is then
    // typed at once.
    if (auto* ok = control<QPushButton>(w, "ButtonOK0"); ok->isVisible())
        QTest::mouseClick(ok, Qt::LeftButton);
    typeName(name);
}

} // namespace orvelin::test
