#pragma once
// The main of each benchmark program: runs what was asked with the usual report, and
// fails (exit status 1) when a benchmark reported an error with SkipWithError, so a
// broken benchmark does not pass in the test run with only a line in its output.

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <vector>

namespace orvelin::bench {

// A reporter of the standard kinds that counts the runs that ended in an error.
template <typename Base> class ErrorCounting final : public Base {
public:
    void ReportRuns(const std::vector<benchmark::BenchmarkReporter::Run>& runs) override {
        for (const auto& run : runs) {
            if (run.error_occurred) {
                ++errors;
                std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(),
                             run.error_message.c_str());
            }
        }
        Base::ReportRuns(runs);
    }
    int errors = 0;
};

// What main returns: 0 when every benchmark ran without error, 1 otherwise. `prepare`,
// when given, sets the reporter up once the options are read; false stops the run.
inline int runBenchmarks(int& argc, char** argv,
                         const std::function<bool(benchmark::BenchmarkReporter&)>& prepare = {}) {
    bool json = false;
    for (int i = 1; i < argc; ++i)
        json = json || std::strcmp(argv[i], "--benchmark_format=json") == 0;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    int errors = 0;
    if (json) {
        ErrorCounting<benchmark::JSONReporter> reporter;
        if (prepare && !prepare(reporter))
            return 1;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        errors = reporter.errors;
    } else {
        ErrorCounting<benchmark::ConsoleReporter> reporter;
        if (prepare && !prepare(reporter))
            return 1;
        benchmark::RunSpecifiedBenchmarks(&reporter);
        errors = reporter.errors;
    }
    benchmark::Shutdown();
    if (errors > 0) {
        std::fprintf(stderr, "%d benchmark run(s) reported an error\n", errors);
        return 1;
    }
    return 0;
}

} // namespace orvelin::bench
