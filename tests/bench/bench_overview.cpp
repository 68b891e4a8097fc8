// The window "Versions de cartes et programmes" on a generated tree of 10 board versions
// of 20,000 files each: the time to its first show, and to all sizes counted, beside
// `du -s` on the same folders. Goals: first show under 100 ms, all sizes within 1.5
// times du's time. The tree is made once per run (ORVELIN_BENCH_FILES changes the
// number of files per version); the caches are warm for every contender.

#include "bench/BenchRun.h"
#include "ui/OverviewWindow.h"
#include "workspace/overview/DiskUsage.h"
#include "workspace/overview/Overview.h"

#include <benchmark/benchmark.h>

#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTreeWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

constexpr int kVersions = 10;
constexpr int kPrograms = 30;

struct Tree {
    QTemporaryDir dir;
    QString cartes, applis, ide;
    std::vector<std::string> versions;
    int filesPerVersion = 20000;
};

void writeFile(const QString& path, qsizetype bytes) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0)
        return;
    if (bytes > 0) {
        const std::string data(static_cast<std::size_t>(bytes), 'x');
        if (::write(fd, data.data(), data.size()) < 0)
            std::perror("write");
    }
    ::close(fd);
}

// Each version: an installed platform, and tool chains of 100 folders of files, one
// file in ten holding 1 to 3 kB (the others empty: what costs is the number of entries).
Tree& tree() {
    static std::unique_ptr<Tree> made;
    if (made)
        return *made;
    made = std::make_unique<Tree>();
    Tree& t = *made;
    if (const char* n = std::getenv("ORVELIN_BENCH_FILES"))
        t.filesPerVersion = std::max(100, std::atoi(n));
    // ORVELIN_BENCH_TREE keeps the tree in a folder of one's choice between runs.
    const QByteArray kept = qgetenv("ORVELIN_BENCH_TREE");
    const QString root = kept.isEmpty() ? t.dir.path() : QString::fromLocal8Bit(kept);
    const bool reuse = !kept.isEmpty() && QFileInfo::exists(root + "/ide/arduino-cli.yaml");
    t.cartes = root + "/Cartes";
    t.applis = root + "/Applis";
    t.ide = root + "/ide/arduino-cli.yaml";
    for (int v = 0; v < kVersions; ++v)
        t.versions.push_back((t.cartes + QString("/V%1").arg(v)).toStdString());
    if (reuse)
        return t;
    QDir().mkpath(root + "/ide");
    writeFile(t.ide, 0);
    for (int v = 0; v < kVersions; ++v) {
        const QString version = t.cartes + QString("/V%1").arg(v);
        QDir().mkpath(version + "/packages/arduino/hardware/avr/1.8.6");
        const int perFolder = std::max(1, t.filesPerVersion / 100);
        for (int d = 0, made = 0; made < t.filesPerVersion; ++d) {
            const QString folder = version + QString("/packages/arduino/tools/gcc/d%1").arg(d);
            QDir().mkpath(folder);
            for (int f = 0; f < perFolder && made < t.filesPerVersion; ++f, ++made)
                writeFile(folder + QString("/f%1.h").arg(f),
                          made % 10 == 0 ? 1000 + (made % 3000) : 0);
        }
    }
    for (int p = 0; p < kPrograms; ++p) {
        const QString program = t.applis + QString("/Prog%1").arg(p);
        QDir().mkpath(program + QString("/Docs/Prog%1_v1").arg(p));
        writeFile(program + QString("/Docs/Prog%1_v1/Prog%1_v1.ino").arg(p), 10);
        QFile copy(program + "/arduino-cli.yaml");
        if (copy.open(QIODevice::WriteOnly))
            copy.write("directories:\n  data: " + t.cartes.toUtf8() +
                       QString("/V%1").arg(p % kVersions).toUtf8() +
                       "\n  user: " + program.toUtf8() + "\n");
    }
    return t;
}

orvelin::OverviewRequest request() {
    Tree& t = tree();
    return {t.cartes.toStdString(), t.applis.toStdString(), "arduino-cli.yaml",
            t.ide.toStdString()};
}

// From nothing to the window shown with both lists (the sizes still to come).
void BM_OverviewFirstShow(benchmark::State& state) {
    const auto r = request();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        orvelin::OverviewWindow window(r);
        window.show();
        QCoreApplication::processEvents();
        const auto shown = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(shown - start).count());
        benchmark::DoNotOptimize(window.versionsList()->topLevelItemCount());
        // Closing stops the count: not part of the figure.
    }
}
BENCHMARK(BM_OverviewFirstShow)->UseManualTime()->Unit(benchmark::kMillisecond);

// From nothing to every size shown in the window.
void BM_OverviewAllSizes(benchmark::State& state) {
    const auto r = request();
    for (auto _ : state) {
        orvelin::OverviewWindow window(r);
        window.show();
        // The event loop sleeps between the sizes, as the tool's does.
        QEventLoop loop;
        QObject::connect(&window, &orvelin::OverviewWindow::sizeShown, &loop, [&] {
            if (window.sizesPending() == 0)
                loop.quit();
        });
        if (window.sizesPending() > 0)
            loop.exec();
    }
    state.counters["versions"] = kVersions;
    state.counters["filesPerVersion"] = tree().filesPerVersion;
}
BENCHMARK(BM_OverviewAllSizes)->Unit(benchmark::kMillisecond);

// The count alone, in this thread.
void BM_DiskUsageAllVersions(benchmark::State& state) {
    std::uint64_t bytes = 0;
    for (auto _ : state) {
        bytes = 0;
        for (const auto& v : tree().versions)
            bytes += orvelin::diskUsage(v, {}).bytes;
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_DiskUsageAllVersions)->Unit(benchmark::kMillisecond);

// `du -s` on the same ten folders, one process.
void BM_DuAllVersions(benchmark::State& state) {
    std::vector<std::string> args = {"du", "-s", "-B1"};
    for (const auto& v : tree().versions)
        args.push_back(v);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    for (auto _ : state) {
        pid_t pid = -1;
        if (posix_spawnp(&pid, "du", &actions, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("cannot start du");
            break;
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("du failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
}
BENCHMARK(BM_DuAllVersions)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    return orvelin::bench::runBenchmarks(argc, argv, [](benchmark::BenchmarkReporter& reporter) {
        reporter.SetOutputStream(&std::cerr);
        reporter.SetErrorStream(&std::cerr);
        // The tree is made before any figure is taken.
        tree();
        return std::freopen("/dev/null", "w", stdout) != nullptr;
    });
}
