#include "ui/Steps.h"

#include <algorithm>

namespace orvelin {
namespace {

// S shown, - hidden, . left as it is, t shown when it has a text, b as before the
// correction. Columns, in the order of Step:
//   Fu first use          Ap applications folder   Nb no version chosen   Qu question
//   Sv saved settings     Nm name asked            Lb listed version      Nc name changed
//   Ex executable given   Ng name given            Ob "AUTRE CARTE"       Co correction
//   Ym configuration file Bc board choice          Np new program         Cd corrected
//   Bf board-versions folder
// clang-format off
constexpr StepRow kSteps[] = {
 //                  Fu Sv Ex Ym Bf Ap Nm Ng Bc Nb Lb Ob Np Qu Nc Co Cd
 {"LabExArdui",     "S  .  -  .  .  .  .  .  .  .  .  .  .  .  .  S  -"},
 {"LabExeArd1",     ".  S  S  .  .  .  .  .  .  .  .  .  .  .  .  -  S"},
 {"LabExeArd2",     ".  S  S  .  .  .  .  .  .  .  .  .  .  .  .  -  S"},
 {"TBExeArd",       "S  .  -  .  .  .  .  .  .  .  .  .  .  .  .  S  -"},
 {"ButtonOK9",      "S  .  .  .  .  .  .  .  .  .  .  .  .  .  .  S  -"},
 {"Label0",         "S  .  -  .  .  .  .  .  .  .  .  .  .  .  .  S  -"},
 {"BoutYaml",       "S  .  .  -  .  .  .  .  .  .  .  .  .  .  .  S  -"},
 {"LabYaml1",       ".  S  .  S  .  .  .  .  .  .  .  .  .  .  .  -  S"},
 {"LabYaml2",       ".  S  .  S  .  .  .  .  .  .  .  .  .  .  .  S  S"},
 {"BoutParam",      "S  .  .  .  -  .  .  .  .  .  .  .  .  .  .  S  -"},
 {"Labela",         ".  S  .  .  S  .  .  .  .  .  .  .  .  .  .  -  S"},
 {"Labelb",         ".  S  .  .  S  .  .  .  .  .  .  .  .  .  .  S  S"},
 {"Labelc",         "S  S  .  -  -  .  .  .  .  .  .  .  .  .  .  S  S"},
 {"ButtonSelect",   ".  S  .  .  S  .  .  .  .  .  .  .  .  .  .  S  S"},
 {"Label1",         ".  S  .  .  .  S  .  .  .  .  .  .  .  .  .  S  S"},
 {"ButtonOK0",      ".  S  .  .  .  S  .  .  .  .  .  .  .  .  .  S  S"},
 {"LabVerif",       ".  .  .  .  .  .  .  .  .  .  .  .  .  .  .  t  ."},
 {"BoutAnnuler",    ".  .  .  .  .  .  .  .  .  .  .  .  .  .  .  S  -"},
 {"Label2",         ".  .  .  .  .  .  S  .  .  .  .  .  .  .  .  -  S"},
 {"TextBox1",       ".  .  .  .  .  .  S  .  .  .  .  .  .  .  .  -  S"},
 {"ButtonOK1",      ".  .  .  .  .  .  S  .  .  .  .  .  .  .  .  -  S"},
 {"MessModif",      ".  .  .  .  .  .  .  S  .  .  .  .  .  .  -  -  -"},
 {"RadioBout1",     ".  .  .  .  .  .  .  -  .  .  .  .  -  S  -  -  -"},
 {"RadioBout2",     ".  .  .  .  .  .  .  -  .  .  .  .  -  S  -  -  -"},
 {"LabCarteActu",   ".  .  .  .  .  .  .  -  .  .  .  .  .  S  -  -  -"},
 {"Label3",         ".  .  .  .  .  .  .  .  S  .  .  .  .  .  -  -  -"},
 {"ComboBox",       ".  .  .  .  .  .  .  .  S  .  .  .  .  .  -  -  b"},
 {"Label4",         ".  .  .  .  .  .  .  .  .  -  -  S  .  .  -  -  -"},
 {"TextBox",        ".  .  .  .  .  .  .  .  .  -  -  S  .  .  -  -  -"},
 {"Boutonvalid",    ".  .  .  .  .  .  .  .  .  -  S  S  .  .  -  -  b"},
 {"Messereur",      "S  S  .  .  .  .  .  .  .  .  .  .  .  .  .  S  S"},
};
// clang-format on

// The cells of a row without the spaces between them.
constexpr int cellCount(std::string_view cells) {
    return static_cast<int>(
        std::count_if(cells.begin(), cells.end(), [](char c) { return c != ' '; }));
}

constexpr bool everyRowHasEveryStep() {
    for (const StepRow& row : kSteps) {
        if (cellCount(row.cells) != kStepCount)
            return false;
        for (char c : row.cells)
            if (c != ' ' && c != '.' && c != 'S' && c != '-' && c != 't' && c != 'b')
                return false;
    }
    return true;
}
static_assert(everyRowHasEveryStep(), "a row of the steps' table lacks a step or has a stray cell");

} // namespace

std::span<const StepRow> stepTable() {
    return kSteps;
}

Shown stepCell(const StepRow& row, Step step) {
    int index = static_cast<int>(step);
    for (char c : row.cells) {
        if (c == ' ')
            continue;
        if (index-- == 0)
            return static_cast<Shown>(c);
    }
    return Shown::Kept;
}

} // namespace orvelin
