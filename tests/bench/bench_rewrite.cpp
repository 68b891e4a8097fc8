// Speed of the configuration rewrite, beside libyaml's own pass-through of the same
// text (parse the events and emit them unchanged, with the same emitter settings):
// the floor that no rewrite through libyaml can beat.
//
//   BM_Rewrite/typical      BM_PassThrough/typical      an IDE configuration (~1 kB)
//   BM_Rewrite/<bytes>      BM_PassThrough/<bytes>      generated, 64 kB to 4 MB

#include "bench/BenchConfig.h"
#include "bench/BenchRun.h"
#include "workspace/config/IdeConfig.h"

#include <benchmark/benchmark.h>
#include <yaml.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

using orvelin::bench::generated;
using orvelin::bench::kTypical;

std::string rewrite(const std::string& text) {
    return orvelin::rewriteConfigText(text, "C:\\Users\\Jérôme\\Cartes\\avr 1.8.6",
                                      "C:\\Users\\Jérôme\\Applis\\Blink", "\n");
}

int appendOutput(void* out, unsigned char* buffer, std::size_t size) {
    static_cast<std::string*>(out)->append(reinterpret_cast<const char*>(buffer), size);
    return 1;
}

// Parses the text and emits every event as it came, with the rewrite's emitter settings.
std::string passThrough(const std::string& text) {
    yaml_parser_t parser;
    yaml_emitter_t emitter;
    std::string out;
    yaml_parser_initialize(&parser);
    yaml_parser_set_encoding(&parser, YAML_UTF8_ENCODING);
    yaml_parser_set_input_string(&parser, reinterpret_cast<const unsigned char*>(text.data()),
                                 text.size());
    yaml_emitter_initialize(&emitter);
    yaml_emitter_set_output(&emitter, appendOutput, &out);
    yaml_emitter_set_unicode(&emitter, 1);
    yaml_emitter_set_indent(&emitter, 2);
    yaml_emitter_set_width(&emitter, 80);
    yaml_emitter_set_break(&emitter, YAML_LN_BREAK);
    bool ok = true, done = false;
    while (ok && !done) {
        yaml_event_t event;
        if (!yaml_parser_parse(&parser, &event)) {
            ok = false;
            break;
        }
        done = event.type == YAML_STREAM_END_EVENT;
        ok = yaml_emitter_emit(&emitter, &event) != 0; // the emitter owns the event now
    }
    yaml_emitter_delete(&emitter);
    yaml_parser_delete(&parser);
    if (!ok)
        throw std::runtime_error("pass-through failed");
    return out;
}

void run(benchmark::State& state, const std::string& text, std::string (*f)(const std::string&)) {
    for (auto _ : state)
        benchmark::DoNotOptimize(f(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
    state.SetComplexityN(static_cast<int64_t>(text.size()));
}

void BM_Rewrite_typical(benchmark::State& state) {
    run(state, kTypical, rewrite);
}
void BM_PassThrough_typical(benchmark::State& state) {
    run(state, kTypical, passThrough);
}

void BM_Rewrite(benchmark::State& state) {
    run(state, generated(static_cast<std::size_t>(state.range(0))), rewrite);
}
void BM_PassThrough(benchmark::State& state) {
    run(state, generated(static_cast<std::size_t>(state.range(0))), passThrough);
}

BENCHMARK(BM_Rewrite_typical);
BENCHMARK(BM_PassThrough_typical);
BENCHMARK(BM_Rewrite)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Complexity(benchmark::oN);
BENCHMARK(BM_PassThrough)->RangeMultiplier(4)->Range(64 << 10, 4 << 20)->Complexity(benchmark::oN);

} // namespace

int main(int argc, char** argv) {
    return orvelin::bench::runBenchmarks(argc, argv);
}
