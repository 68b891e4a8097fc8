// Start-up cost: building the main window with its menus and controls, loading the
// parameter file, and a whole start in each mode up to the shown window.

#include "bench/BenchRun.h"
#include "settings/ParamFile.h"
#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "workspace/files/FileOps.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QTemporaryDir>

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

using namespace orvelin;

namespace {

const Param kSaved{"C:/Program Files/Arduino IDE/Arduino IDE.exe", "D:/Cartes/Versions",
                   "C:/Users/Éric/.arduinoIDE", "C:/Users/Éric/.arduinoIDE/arduino-cli.yaml",
                   "D:/Applis Arduino"};

StartupValues valuesFor(const QString& workFolder) {
    StartupValues v = computeStartupValues(toFsPath(test::binDir().toStdString()));
    v.LocActu = workFolder.toStdString();
    v.FiParam = paramFilePathFor(v.LocActu);
    return v;
}

// The window, its menu bar and all its controls, hidden.
void BM_BuildMainWindow(benchmark::State& state) {
    const StartupValues values = valuesFor(QStringLiteral("/tmp"));
    for (auto _ : state) {
        FormMain w(values);
        w.createMenus();
        w.createControls();
        benchmark::DoNotOptimize(w.Messereur);
    }
}
BENCHMARK(BM_BuildMainWindow)->Unit(benchmark::kMicrosecond);

void BM_LoadParamFile(benchmark::State& state) {
    QTemporaryDir dir;
    const auto file = toFsPath(dir.filePath(QStringLiteral("Fiparam.json")).toStdString());
    saveParamFile(file, kSaved);
    for (auto _ : state) {
        ParamLoad r = loadParamFile(file);
        if (r.outcome != ParamLoad::Outcome::Loaded)
            state.SkipWithError("the parameter file did not load");
        benchmark::DoNotOptimize(r);
    }
}
BENCHMARK(BM_LoadParamFile)->Unit(benchmark::kMicrosecond);

void BM_SaveParamFile(benchmark::State& state) {
    QTemporaryDir dir;
    const auto file = toFsPath(dir.filePath(QStringLiteral("Fiparam.json")).toStdString());
    for (auto _ : state)
        saveParamFile(file, kSaved);
}
BENCHMARK(BM_SaveParamFile)->Unit(benchmark::kMicrosecond);

// A whole start, trace lines included, until the window is shown; arg 1 = with a file.
void BM_StartSession(benchmark::State& state) {
    QTemporaryDir dir;
    if (state.range(0))
        saveParamFile(toFsPath(dir.filePath(QStringLiteral("Fiparam.json")).toStdString()), kSaved);
    const StartupValues values = valuesFor(dir.path());
    // The trace lines go to the null device while measuring.
    std::fflush(stdout);
    const int saved = ::dup(1);
    const int null = ::open("/dev/null", O_WRONLY);
    ::dup2(null, 1);
    ::close(null);
    for (auto _ : state) {
        Session session(values);
        session.start();
        QCoreApplication::processEvents();
        benchmark::DoNotOptimize(session.mainWindow());
    }
    std::fflush(stdout);
    ::dup2(saved, 1);
    ::close(saved);
    state.SetLabel(state.range(0) ? "returning" : "first use");
}
BENCHMARK(BM_StartSession)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return orvelin::bench::runBenchmarks(argc, argv);
}
