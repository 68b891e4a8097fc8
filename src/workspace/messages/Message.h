#pragma once
// Messages as data. The core says what happened as a code with its arguments (paths,
// names, numbers, reasons); a catalogue per language turns the code into the text shown.
// Arguments are substituted into the catalogue's pattern, never concatenated around it,
// so a language may put them where its grammar wants them.
//
// This folder sits below every other folder of the core: it depends on none of them and
// on nothing but the standard library. A path given as an argument is made by the caller
// with shownPath or quotedPath (workspace/files/Paths.h), as every shown path is.

#include "workspace/messages/Codes.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvelin {

enum class Language { French, English };

// A code and its arguments, in the order of the placeholders {1}, {2}, ... of its patterns.
struct Message {
    Msg code;
    std::vector<std::string> args;
};

// The language named by a value of ORVELIN_LANGUE: "en" is English; anything else, and
// no value at all, is French, whatever the system's own language.
Language languageFor(const char* value);

// The language of this run, read from ORVELIN_LANGUE on first use and kept for the rest
// of the run (the program asks for it once at start).
Language currentLanguage();

// The message's text in language: its pattern with each {n} replaced by argument n. A
// placeholder without an argument is left as written; an argument is never read again
// for placeholders, whatever it holds.
std::string render(const Message& message, Language language);

// The message's text in the language of this run.
std::string render(const Message& message);

// render(Message{code, {args...}}): the text of a code in the language of this run.
template <class... Args> std::string messageText(Msg code, Args&&... args) {
    return render(Message{code, {std::string(std::forward<Args>(args))...}});
}

// The pattern of a code in language, placeholders unreplaced ("" when the catalogue
// lacks it, which the catalogues' own test rules out).
std::string_view pattern(Msg code, Language language);

// The code's name as written in Codes.h ("CurrentBoardVersion").
std::string_view codeName(Msg code);

// One row of a catalogue.
struct CatalogueEntry {
    Msg code;
    std::string_view pattern;
};

// A language's catalogue as written, row by row, for the test that compares them.
std::vector<CatalogueEntry> catalogue(Language language);

} // namespace orvelin
