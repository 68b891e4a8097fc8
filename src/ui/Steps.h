#pragma once
// The steps of the main window and which controls each one shows. The table itself is in
// Steps.cpp, a row per control in the window's order from top to bottom and a column per
// step, so that what the user sees at a step is read in one place.

#include <span>
#include <string_view>

namespace orvelin {

// Each step is a moment of the walk from the settings to a created or reopened program.
enum class Step {
    FirstUse,          // no parameter file: the three questions of the first use
    SavedSettings,     // a returning start: the saved settings, and OK to confirm them
    ExeGiven,          // the IDE's executable taken (first use, correction)
    YamlGiven,         // the IDE's configuration file chosen
    BoardsFolderGiven, // the board-versions folder chosen
    AppsFolderGiven,   // the applications folder chosen
    Name,              // OK on the settings: the program's name asked
    NameGiven,         // OK on the name: what is said of it
    BoardChoice,       // a name that holds: the board versions offered
    NoBoard,           // no version chosen in the list (yet)
    ListedBoard,       // a version of the list chosen
    OtherBoard,        // "AUTRE CARTE" chosen: a new version's name asked
    NewProgram,        // the name is a new program's
    Question,          // the name is an existing program's: "voulez-vous le modifier ?"
    NameChanged,       // the name field changed after its OK: back to the name step
    Correction,        // "Modifier les paramètres…": the questions again, filled in
    Corrected,         // OK during a correction: the new settings, then the name step
};
inline constexpr int kStepCount = static_cast<int>(Step::Corrected) + 1;

// What a step does to a control.
enum class Shown : char {
    Kept = '.',     // left as it is
    Yes = 'S',      // shown, at its fixed place
    No = '-',       // hidden, its text and state kept
    WithText = 't', // shown when it has a text to show, else hidden
    AsBefore = 'b', // as it was before the correction began
};

// One control (its objectName) and what each step does to it, a character per step in the
// order of Step (spaces between them are only for reading).
struct StepRow {
    const char* control;
    std::string_view cells;
};

// Every control of the main window, in the window's order, with its cells.
std::span<const StepRow> stepTable();
// What `step` does to the control of `row`.
Shown stepCell(const StepRow& row, Step step);

} // namespace orvelin
