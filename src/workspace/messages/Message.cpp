/*
 * Turns a code and its arguments into text. Each language's catalogue is laid out once as a table
 * indexed by code; render fetches the pattern there and copies it, putting the arguments in. The
 * language of the run comes from the environment on first use and is then fixed, so a later change
 * of the variable has no effect.
 */
#include "workspace/messages/Message.h"

#include <array>
#include <cstdlib>
#include <cstring>

namespace orvelin {

std::vector<CatalogueEntry> frenchCatalogue();
std::vector<CatalogueEntry> englishCatalogue();

namespace {

constexpr std::array<std::string_view, kMessageCount> kNames = {
#define ORVELIN_MESSAGE_NAME(name) #name,
    ORVELIN_MESSAGE_CODES(ORVELIN_MESSAGE_NAME)
#undef ORVELIN_MESSAGE_NAME
};

// A catalogue by code, built once.
using Patterns = std::array<std::string_view, kMessageCount>;

Patterns byCode(const std::vector<CatalogueEntry>& entries) {
    // A code without a row keeps an empty pattern and so renders as nothing; of two rows for one
    // code, the last wins.
    Patterns patterns{};
    for (const CatalogueEntry& entry : entries)
        if (static_cast<std::size_t>(entry.code) < kMessageCount)
            patterns[static_cast<std::size_t>(entry.code)] = entry.pattern;
    return patterns;
}

const Patterns& patternsOf(Language language) {
    // The vector is gone once byCode returns and the table keeps only views, so a catalogue's
    // patterns must be text that lives as long as the program, as literals do.
    static const Patterns french = byCode(frenchCatalogue());
    static const Patterns english = byCode(englishCatalogue());
    return language == Language::English ? english : french;
}

} // namespace

Language languageFor(const char* value) {
    return value && std::strcmp(value, "en") == 0 ? Language::English : Language::French;
}

Language currentLanguage() {
    static const Language language = languageFor(std::getenv("ORVELIN_LANGUE"));
    return language;
}

std::string_view pattern(Msg code, Language language) {
    const auto index = static_cast<std::size_t>(code);
    return index < kMessageCount ? patternsOf(language)[index] : std::string_view();
}

std::string_view codeName(Msg code) {
    const auto index = static_cast<std::size_t>(code);
    return index < kMessageCount ? kNames[index] : std::string_view();
}

std::string render(const Message& message, Language language) {
    const std::string_view text = pattern(message.code, language);
    std::string out;
    out.reserve(text.size() + 32);
    for (std::size_t i = 0; i < text.size(); ++i) {
        // "{n}", n from 1 to 9: argument n.
        if (text[i] == '{' && i + 2 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '9' &&
            text[i + 2] == '}') {
            // With "{2}", n is 1, the second argument; i += 2 and the loop's own step then pass
            // the "}". "{0}" and "{10}" do not match and are copied as they stand.
            const auto n = static_cast<std::size_t>(text[i + 1] - '1');
            if (n < message.args.size()) {
                out += message.args[n];
                i += 2;
                continue;
            }
        }
        out += text[i];
    }
    return out;
}

std::string render(const Message& message) {
    return render(message, currentLanguage());
}

std::vector<CatalogueEntry> catalogue(Language language) {
    return language == Language::English ? englishCatalogue() : frenchCatalogue();
}

} // namespace orvelin
