// Fuzzing the rewrite of the IDE configuration: whatever the text, the rewrite either
// refuses it with ConfigError or writes a text that reads back as the same data (with
// `directories` -> `data` and `user` set), and that a second rewrite leaves unchanged.

#include "workspace/config/IdeConfig.h"
#include "workspace/yaml/Directories.h"
#include "workspace/yaml/Reader.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace orvelin;

namespace {

const char* const kData = "C:\\Users\\Jérôme\\Cartes\\avr 1.8.6";
const char* const kUser = "/home/ana/Applis/2024";

[[noreturn]] void fault(const char* what, std::string_view detail) {
    std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(detail.size()), detail.data());
    std::abort();
}

void expectRefused(const std::string& text, const char* what) {
    try {
        rewriteConfigText(text, kData, kUser, "\n");
    } catch (const ConfigError&) {
        return;
    }
    fault("accepted", what);
}

} // namespace

// Deep nesting is checked once at start, so that every sanitizer run of the fuzzer also
// proves that 100,000 levels fail cleanly instead of overflowing the stack.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::size_t n = 100'000;
    const std::string head = "directories: {data: x}\nx: ";
    expectRefused(head + std::string(n, '[') + std::string(n, ']') + "\n", "deep flow sequences");
    std::string maps = head, items = "directories: {data: x}\nx:\n";
    for (std::size_t i = 0; i < n; ++i) {
        maps += "{a: ";
        items += "- ";
    }
    expectRefused(maps + "1" + std::string(n, '}') + "\n", "deep flow mappings");
    expectRefused(items + "1\n", "deep block sequences");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::string_view lineEnd = size % 2 ? "\r\n" : "\n";
    yaml::Document expected;
    try {
        expected = yaml::readDocument(text);
        yaml::setDirectories(expected, kData, kUser);
    } catch (const ConfigError&) {
        try {
            rewriteConfigText(text, kData, kUser, lineEnd);
        } catch (const ConfigError&) {
            return 0;
        }
        fault("rewrite accepted what the reader refused", text);
    }
    yaml::sortKeys(expected);
    std::string out;
    try {
        out = rewriteConfigText(text, kData, kUser, lineEnd);
    } catch (const ConfigError& e) {
        // Merge keys can make the text grow past the limit; nothing else may fail.
        if (std::string_view(e.what()).find("trop volumineuse") == std::string_view::npos)
            fault("rewrite failed", e.what());
        return 0;
    }
    const yaml::Document back = yaml::readDocument(out);
    std::string where;
    if (!yaml::sameData(expected, back, &where))
        fault("data changed", where + "\n" + out);
    if (rewriteConfigText(out, kData, kUser, lineEnd) != out)
        fault("second rewrite differs", out);
    return 0;
}
