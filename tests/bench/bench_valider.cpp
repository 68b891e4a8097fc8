// What "Valider" costs the tool itself on a new program, from its plan to the IDE
// started (a stand-in that ends at once), with the folder icon's tools as stand-ins too:
// the whole creation, and apart the pieces that keep a change whole when the run is
// killed or the power cut: the change lock, the journal written ahead on disk, and the
// flush of a folder after a rename.

#include "bench/BenchRun.h"
#include "support/TestSupport.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Journal.h"
#include "workspace/operations/Creation.h"

#include <benchmark/benchmark.h>

#include <QCoreApplication>
#include <QDir>

#include <memory>
#include <string>

using namespace orvelin;

namespace {

const QByteArray kIdeConfig = "board_manager:\n"
                              "  additional_urls: []\n"
                              "directories:\n"
                              "  data: /home/u/.arduino15\n"
                              "  user: /home/u/Arduino\n"
                              "locale: fr\n";

std::string s(const QString& q) {
    return q.toStdString();
}

// A new program each time, on an existing board version; the IDE's file belongs to the
// program made before it, so the keep step writes into that program's copy each time.
void BM_ValiderNewProgram(benchmark::State& state) {
    test::TestWorld world;
    const QString cartes = world.makeDir("Cartes");
    world.makeDir("Cartes/Uno");
    const QString applis = world.makeDir("Applis");
    const QString ideDir = world.makeDir("ide");
    const QString ideFile = world.makeFile("ide/arduino-cli.yaml", kIdeConfig);
    const QString ide = world.useFakeIde(ideFile);
    world.addRecordingTool("gio");
    world.addRecordingTool("nemo");
    int n = 0;
    for (auto _ : state) {
        CreationRequest r;
        r.selection = "Uno";
        r.CartesPath = s(cartes);
        r.RepertApplis = s(applis);
        r.NomProg = "Programme" + std::to_string(++n);
        r.YamlFile = s(ideFile);
        r.YamlPath = s(ideDir);
        r.YamlName = "arduino-cli.yaml";
        r.PathExe = s(ide);
        r.Datjour = "16/12/2026";
        r.iconFile = s(test::binDir() + "/Tovique.png");
        const CreationPlan plan = planCreation(r);
        if (!plan.holds()) {
            state.SkipWithError(plan.ErrMsg.c_str());
            break;
        }
        const CreationOutcome outcome = applyCreation(plan);
        if (outcome.result != CreationOutcome::Result::Started) {
            state.SkipWithError(outcome.message.c_str());
            break;
        }
        // The IDE started must have ended before the next "Valider", which would
        // otherwise find it running.
        state.PauseTiming();
        const QString ended = world.startsEnded(QStringLiteral("arduino-ide"));
        state.ResumeTiming();
        if (!ended.isEmpty()) {
            state.SkipWithError(ended.toStdString().c_str());
            break;
        }
    }
}
BENCHMARK(BM_ValiderNewProgram)->Unit(benchmark::kMillisecond);

// The lock taken and given back, with the look for a journal to take back.
void BM_ChangeLockTakeAndRelease(benchmark::State& state) {
    test::TestWorld world;
    for (auto _ : state) {
        std::string busy;
        auto lock = ChangeLock::take(busy);
        if (!lock) {
            state.SkipWithError(busy.c_str());
            break;
        }
        benchmark::DoNotOptimize(lock);
    }
}
BENCHMARK(BM_ChangeLockTakeAndRelease)->Unit(benchmark::kMicrosecond);

// A journal made, ten changes recorded (each flushed before its change), then removed:
// about what a creation records.
void BM_JournalOfTenChanges(benchmark::State& state) {
    test::TestWorld world;
    const std::string earlier(1024, 'x');
    for (auto _ : state) {
        auto journal = Journal::onDisk(changeJournalFile(), "création du programme « X »");
        for (int i = 0; i < 10; ++i)
            journal->replacing(toFsPath(s(world.path("f" + QString::number(i)))), earlier,
                               std::filesystem::perms::owner_read, earlier);
        journal->keep();
    }
}
BENCHMARK(BM_JournalOfTenChanges)->Unit(benchmark::kMillisecond);

// One flush of a folder's entries.
void BM_SyncFolder(benchmark::State& state) {
    test::TestWorld world;
    const auto folder = toFsPath(s(world.root()));
    for (auto _ : state)
        syncFolder(folder);
}
BENCHMARK(BM_SyncFolder)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    return orvelin::bench::runBenchmarks(argc, argv);
}
