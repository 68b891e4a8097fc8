// Start-up cost of the tool up to its first shown window, beside an empty Qt window of
// the same size: what the tool adds on top of what any Qt window costs.

#include "app/StartupValues.h"
#include "settings/ParamFile.h"
#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "workspace/FileOps.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

#include <cstdio>
#include <iostream>

namespace {

void showAndSettle(QWidget& w) {
    w.show();
    QCoreApplication::processEvents();
}

void BM_EmptyQtWindow(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow window;
        auto* client = new QWidget(&window);
        client->setFixedSize(750, 550);
        window.setCentralWidget(client);
        window.menuBar()->addMenu(QStringLiteral("Fichier"));
        showAndSettle(window);
        benchmark::DoNotOptimize(window.winId());
    }
}
BENCHMARK(BM_EmptyQtWindow)->Unit(benchmark::kMicrosecond);

// The whole start-up: values fixed at start, both windows, menus, every control, the
// parameter file read (returning mode) or missing (first use), the first window shown.
void BM_OrvelinFirstWindow(benchmark::State& state) {
    QTemporaryDir dir;
    const QString old = QDir::currentPath();
    QDir::setCurrent(dir.path());
    if (state.range(0) == 1) {
        orvelin::saveParamFile(orvelin::toFsPath((dir.path() + "/Fiparam.json").toStdString()),
                               {"/opt/arduino-ide/arduino-ide", "/home/u/Cartes",
                                "/home/u/.arduinoIDE", "/home/u/.arduinoIDE/arduino-cli.yaml",
                                "/home/u/Applis"});
    }
    const auto exeDir = orvelin::toFsPath(orvelin::test::binDir().toStdString());
    for (auto _ : state) {
        orvelin::Session session(orvelin::computeStartupValues(exeDir));
        session.start();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(session.mainWindow()->winId());
    }
    QDir::setCurrent(old);
}
BENCHMARK(BM_OrvelinFirstWindow)->Arg(0)->Arg(1)->ArgName("withParamFile")
    ->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    // The tool's trace lines go to standard output: keep them out of the figures.
    benchmark::ConsoleReporter reporter;
    reporter.SetOutputStream(&std::cerr);
    reporter.SetErrorStream(&std::cerr);
    if (!std::freopen("/dev/null", "w", stdout))
        return 1;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
