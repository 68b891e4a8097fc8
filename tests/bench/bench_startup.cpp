// Start-up cost: building the main window with its menus and controls, loading the
// parameter file, and a whole start in each mode up to the shown window.

#include "bench/BenchRun.h"
#include "settings/ParamFile.h"
#include "settings/SettingsCheck.h"
#include "support/TestSupport.h"
#include "ui/FormMain.h"
#include "ui/Session.h"
#include "workspace/files/FileOps.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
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
        benchmark::DoNotOptimize(w.findChild<QLabel*>(QStringLiteral("Messereur")));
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

// The check of the settings that a returning start makes: arg 1 = all four hold (the
// executable a bare name found in the last folder of a PATH of five), 0 = all four gone.
void BM_CheckSettings(benchmark::State& state) {
    QTemporaryDir dir;
    const QString root = dir.path();
    Param param;
    QByteArray path;
    for (int i = 0; i < 5; ++i) {
        QDir().mkpath(root + QStringLiteral("/bin%1").arg(i));
        path += (i ? ":" : "") + QFile::encodeName(root + QStringLiteral("/bin%1").arg(i));
    }
    const QString exe = root + QStringLiteral("/bin4/arduino-ide");
    QFile f(exe);
    f.open(QIODevice::WriteOnly);
    f.close();
    QFile::setPermissions(exe, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    const QByteArray oldPath = qgetenv("PATH");
    qputenv("PATH", path);
    if (state.range(0)) {
        QDir().mkpath(root + QStringLiteral("/ide"));
        QFile yaml(root + QStringLiteral("/ide/arduino-cli.yaml"));
        yaml.open(QIODevice::WriteOnly);
        QDir().mkpath(root + QStringLiteral("/Cartes"));
        QDir().mkpath(root + QStringLiteral("/Applis"));
        param.PathExe = "arduino-ide";
    } else {
        param.PathExe = (root + QStringLiteral("/parti/arduino-ide")).toStdString();
    }
    param.YamlFile = (root + QStringLiteral("/ide/arduino-cli.yaml")).toStdString();
    param.CartesPath = (root + QStringLiteral("/Cartes")).toStdString();
    param.RepertApplis = (root + QStringLiteral("/Applis")).toStdString();
    for (auto _ : state) {
        const std::vector<SettingProblem> found = checkSettings(param);
        if (found.size() != (state.range(0) ? 0u : 4u))
            state.SkipWithError("the check did not find what the tree holds");
        benchmark::DoNotOptimize(found);
    }
    qputenv("PATH", oldPath);
    state.SetLabel(state.range(0) ? "all hold" : "all gone");
}
BENCHMARK(BM_CheckSettings)->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// A whole start, trace lines included, until the window is shown; arg 0 = first use,
// 1 = with a file whose settings all no longer hold here (kSaved), 2 = with a file whose
// settings hold (the executable a file of the test's own).
void BM_StartSession(benchmark::State& state) {
    QTemporaryDir dir;
    Param settings = kSaved;
    if (state.range(0) == 2) {
        const QString root = dir.path();
        for (const char* folder : {"/ide", "/Cartes", "/Applis"})
            QDir().mkpath(root + QLatin1String(folder));
        for (const char* file : {"/ide/arduino-ide", "/ide/arduino-cli.yaml"}) {
            QFile f(root + QLatin1String(file));
            f.open(QIODevice::WriteOnly);
        }
        QFile::setPermissions(root + QStringLiteral("/ide/arduino-ide"),
                              QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        settings = Param{(root + QStringLiteral("/ide/arduino-ide")).toStdString(),
                         (root + QStringLiteral("/Cartes")).toStdString(),
                         (root + QStringLiteral("/ide")).toStdString(),
                         (root + QStringLiteral("/ide/arduino-cli.yaml")).toStdString(),
                         (root + QStringLiteral("/Applis")).toStdString()};
    }
    if (state.range(0))
        saveParamFile(toFsPath(dir.filePath(QStringLiteral("Fiparam.json")).toStdString()),
                      settings);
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
    const char* const labels[] = {"first use", "returning, settings gone", "returning"};
    state.SetLabel(labels[state.range(0)]);
}
BENCHMARK(BM_StartSession)->Arg(0)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return orvelin::bench::runBenchmarks(argc, argv);
}
