// Start-up cost of the tool up to its first shown window, beside an empty Qt window of
// the same size: what the tool adds on top of what any Qt window costs.

#include "app/StartupValues.h"
#include "bench/BenchRun.h"
#include "settings/ParamFile.h"
#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "workspace/files/FileOps.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QMainWindow>
#include <QMenuBar>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

void showAndSettle(QWidget& w) {
    w.show();
    QCoreApplication::processEvents();
}

// The yardstick: a window of the tool's size with a menu bar, and nothing else.
void fillEmptyWindow(QMainWindow& window) {
    auto* client = new QWidget(&window);
    client->setFixedSize(750, 550);
    window.setCentralWidget(client);
    window.menuBar()->addMenu(QStringLiteral("Fichier"));
    showAndSettle(window);
}

void BM_EmptyQtWindow(benchmark::State& state) {
    for (auto _ : state) {
        QMainWindow window;
        fillEmptyWindow(window);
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
BENCHMARK(BM_OrvelinFirstWindow)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("withParamFile")
    ->Unit(benchmark::kMicrosecond);

// Whole start-up as a user meets it: a new process, loading Qt, the application
// object, the first window shown. The child is this program started again with
// --child=empty or --child=orvelin; it ends as soon as its window is shown.
std::string g_self;

void runChild(benchmark::State& state, const char* mode) {
    for (auto _ : state) {
        std::string arg = std::string("--child=") + mode;
        char* argv[] = {g_self.data(), arg.data(), nullptr};
        const auto start = std::chrono::steady_clock::now();
        pid_t pid = -1;
        if (posix_spawn(&pid, g_self.c_str(), nullptr, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the child");
            return;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        const auto end = std::chrono::steady_clock::now();
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the child failed");
            return;
        }
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
}

void BM_ProcessToEmptyQtWindow(benchmark::State& state) {
    runChild(state, "empty");
}
BENCHMARK(BM_ProcessToEmptyQtWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_ProcessToOrvelinWindow(benchmark::State& state) {
    runChild(state, "orvelin");
}
BENCHMARK(BM_ProcessToOrvelinWindow)->UseManualTime()->Unit(benchmark::kMillisecond);

int childMain(int argc, char** argv, const char* mode) {
    QApplication app(argc, argv);
    if (std::strcmp(mode, "empty") == 0) {
        QMainWindow window;
        fillEmptyWindow(window);
    } else {
        QTemporaryDir dir;
        QDir::setCurrent(dir.path());
        orvelin::Session session(orvelin::computeStartupValues(
            orvelin::toFsPath(orvelin::test::binDir().toStdString())));
        session.start();
        QCoreApplication::processEvents();
    }
    std::fflush(nullptr);
    ::_exit(0);
}

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], "--child=", 8) == 0) {
            if (!std::freopen("/dev/null", "w", stdout))
                return 1;
            return childMain(argc, argv, argv[i] + 8);
        }
    }
    g_self = "/proc/self/exe";
    {
        std::vector<char> buf(4096);
        ssize_t n = ::readlink("/proc/self/exe", buf.data(), buf.size() - 1);
        if (n > 0)
            g_self.assign(buf.data(), static_cast<std::size_t>(n));
    }
    QApplication app(argc, argv);
    // The tool's trace lines go to standard output: keep them out of the figures.
    return orvelin::bench::runBenchmarks(argc, argv, [](benchmark::BenchmarkReporter& reporter) {
        reporter.SetOutputStream(&std::cerr);
        reporter.SetErrorStream(&std::cerr);
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    });
}
