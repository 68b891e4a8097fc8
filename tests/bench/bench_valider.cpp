// What "Valider" costs the tool itself on a new program, from its plan to the IDE
// started (a stand-in that ends at once), with the folder icon's tools as stand-ins too:
// the whole creation, and apart the pieces that keep a change whole when the run is
// killed or the power cut: the change lock, the journal written ahead on disk, and the
// flush of a folder after a rename.
//
// Each step is measured with a small IDE file and with one of 1 MB (a long-used IDE
// file: long lists of package URLs and board profiles, bench/BenchConfig.h):
//   BM_ValiderNewProgram/<bytes>       "Valider" on a new name
//   BM_ValiderExistingProgram/<bytes>  "Valider" on an existing program, moved to the
//                                      other of two board versions each time
//   BM_Oui/<bytes>                     "Oui": a program's copy published again
//
// Release build, two cores shared with other builds (load average 15 to 20, so the
// elapsed times are mostly waiting for a core; the CPU times are the tool's own work),
// mean ± standard deviation over repetitions:
//                                 before one read and one parse    after
//   ValiderNewProgram/0           285 ± 16 ms, CPU  23 ± 1 ms      332 ± 83 ms, CPU  18 ± 0.4 ms
//   ValiderNewProgram/1048576     730 ± 56 ms, CPU 175 ± 5 ms      847 ± 103 ms, CPU 130 ± 3 ms
//   ValiderExistingProgram/0      231 ± 12 ms, CPU  28 ± 3 ms      229 ± 50 ms, CPU  17 ± 0.6 ms
//   ValiderExistingProgram/1048576 1328 ± 124 ms, CPU 318 ± 7 ms   1525 ± 394 ms, CPU 203 ± 37 ms
//   Oui/0                         169 ms, CPU 16 ms (one run)      177 ± 14 ms, CPU  17 ± 0.4 ms
//   Oui/1048576                   799 ms, CPU 176 ms (one run)     659 ± 29 ms, CPU 151 ± 4 ms
// (before: load 17, 5 repetitions of 2 s; after: load 20 with a build beside it, 3
// repetitions of 0.3 s; a run at load 15 gave NewProgram/1048576 488 ms, CPU 126 ms.)

#include "bench/BenchConfig.h"
#include "bench/BenchRun.h"
#include "support/TestSupport.h"
#include "workspace/change/ChangeLock.h"
#include "workspace/files/FileOps.h"
#include "workspace/files/Journal.h"
#include "workspace/operations/Creation.h"
#include "workspace/operations/Moving.h"
#include "workspace/operations/Reopening.h"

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

// The IDE's file of a benchmark's argument: the small one above for 0, else a
// generated one of about that many bytes.
QByteArray ideConfigOf(const benchmark::State& state) {
    if (state.range(0) == 0)
        return kIdeConfig;
    return QByteArray::fromStdString(
        bench::generated(static_cast<std::size_t>(state.range(0))));
}

// The folders and stand-ins every step needs, and the request of "Valider" for name.
struct Setting {
    explicit Setting(const QByteArray& ideConfig) {
        cartes = world.makeDir("Cartes");
        world.makeDir("Cartes/Uno");
        world.makeDir("Cartes/Mega");
        applis = world.makeDir("Applis");
        ideDir = world.makeDir("ide");
        ideFile = world.makeFile("ide/arduino-cli.yaml", ideConfig);
        ide = world.useFakeIde(ideFile);
        world.addRecordingTool("gio");
        world.addRecordingTool("nemo");
        world.addRecordingTool("xdg-open");
    }

    CreationRequest request(const std::string& name, const std::string& version) const {
        CreationRequest r;
        r.selection = version;
        r.CartesPath = s(cartes);
        r.RepertApplis = s(applis);
        r.NomProg = name;
        r.YamlFile = s(ideFile);
        r.YamlPath = s(ideDir);
        r.YamlName = "arduino-cli.yaml";
        r.PathExe = s(ide);
        r.Datjour = "16/12/2026";
        r.iconFile = s(test::binDir() + "/Tovique.png");
        return r;
    }

    test::TestWorld world;
    QString cartes, applis, ideDir, ideFile, ide;
};

// The IDE started by a step must have ended before the next one, which would otherwise
// find it running: waited for outside the timing (inside the benchmark's loop). False
// (the benchmark stopped) when it did not end.
bool ideEnded(benchmark::State& state, const test::TestWorld& world, bool timed = true) {
    if (timed)
        state.PauseTiming();
    const QString ended = world.startsEnded(QStringLiteral("arduino-ide"));
    if (timed)
        state.ResumeTiming();
    if (!ended.isEmpty())
        state.SkipWithError(ended.toStdString().c_str());
    return ended.isEmpty();
}

// Makes the program `name` before the benchmark's loop; false (the benchmark stopped)
// when it could not be made.
bool made(benchmark::State& state, const Setting& setting, const std::string& name) {
    const CreationPlan plan = planCreation(setting.request(name, "Uno"));
    if (!plan.holds()) {
        state.SkipWithError(plan.ErrMsg.c_str());
        return false;
    }
    const CreationOutcome outcome = applyCreation(plan);
    if (outcome.result != CreationOutcome::Result::Started) {
        state.SkipWithError(outcome.message.c_str());
        return false;
    }
    return ideEnded(state, setting.world, false);
}

// A new program each time, on an existing board version; the IDE's file belongs to the
// program made before it, so the keep step writes into that program's copy each time.
void BM_ValiderNewProgram(benchmark::State& state) {
    const Setting setting(ideConfigOf(state));
    int n = 0;
    for (auto _ : state) {
        const CreationPlan plan =
            planCreation(setting.request("Programme" + std::to_string(++n), "Uno"));
        if (!plan.holds()) {
            state.SkipWithError(plan.ErrMsg.c_str());
            break;
        }
        const CreationOutcome outcome = applyCreation(plan);
        if (outcome.result != CreationOutcome::Result::Started) {
            state.SkipWithError(outcome.message.c_str());
            break;
        }
        if (!ideEnded(state, setting.world))
            break;
    }
}
BENCHMARK(BM_ValiderNewProgram)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// One program moved to the other board version each time: its copy rewritten, kept
// beside itself, and published; the IDE's file is the program's own each time.
void BM_ValiderExistingProgram(benchmark::State& state) {
    const Setting setting(ideConfigOf(state));
    if (!made(state, setting, "Programme"))
        return;
    int n = 0;
    for (auto _ : state) {
        const MovePlan plan = planMove(setting.request("Programme", ++n % 2 ? "Mega" : "Uno"));
        if (!plan.holds()) {
            state.SkipWithError(plan.ErrMsg.c_str());
            break;
        }
        const CreationOutcome outcome = applyMove(plan);
        if (outcome.result != CreationOutcome::Result::Started) {
            state.SkipWithError(outcome.message.c_str());
            break;
        }
        if (!ideEnded(state, setting.world))
            break;
    }
}
BENCHMARK(BM_ValiderExistingProgram)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

// Two programs, "Oui" on each in turn: the IDE's file, owned by the other one, goes
// back into that one's copy (unchanged) and this one's copy is published.
void BM_Oui(benchmark::State& state) {
    const Setting setting(ideConfigOf(state));
    if (!made(state, setting, "Premier") || !made(state, setting, "Second"))
        return;
    int n = 0;
    for (auto _ : state) {
        const std::string program = s(setting.applis) + (++n % 2 ? "/Premier" : "/Second");
        const ReopenOutcome outcome =
            reopenProgram({program + "/arduino-cli.yaml", s(setting.ideDir), program + "/Docs",
                           program, s(setting.applis), s(setting.cartes), s(setting.ide)});
        if (!outcome.done) {
            state.SkipWithError(outcome.message.c_str());
            break;
        }
    }
}
BENCHMARK(BM_Oui)->Arg(0)->Arg(1 << 20)->Unit(benchmark::kMillisecond);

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
