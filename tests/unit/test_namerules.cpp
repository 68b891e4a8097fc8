// The names typed for a new program or board version: what stays inside its folder,
// under both systems' rules.

#include "workspace/program/NameRules.h"

#include <gtest/gtest.h>

#include <string>

using namespace orvelin;

namespace {

// The rules are passed as an argument and not taken from the system running the test, so both sets
// are checked on any machine. The short names keep the table's columns aligned.
constexpr auto Posix = PathRules::Posix;
constexpr auto Win = PathRules::Windows;

// One typed name under one set of rules. The same name may appear once for each set with different
// results: "a:b" is accepted under Posix and read as a drive under Windows.
struct NameCase {
    const char* name;
    PathRules rules;
    const char* problem; // nullptr: accepted
};

// clang-format off
const NameCase kNameCases[] = {
    // Accepted on both.
    {"Test1",            Posix, nullptr},
    {"Test1",            Win,   nullptr},
    {"Sous/Test2",       Posix, nullptr},
    {"Sous/Test2",       Win,   nullptr},
    {"Sous\\Test2",      Win,   nullptr},
    {"Été 日本 v1.2",     Win,   nullptr},
    {"..Prog",           Win,   nullptr},
    {"Prog..x",          Posix, nullptr},
    {".cache",           Posix, nullptr},
    {"CONSOLE",          Win,   nullptr},
    {"COM10",            Win,   nullptr},
    {"LPT0",             Win,   nullptr},
    {"Prog<1>?",         Posix, nullptr},
    {"Prog.",            Posix, nullptr},
    {"CON",              Posix, nullptr},
    {"a:b",              Posix, nullptr},
    // Leaving the folder, or naming another one.
    {"../Evasion",       Posix, "dossier « .. » interdit"},
    {"..\\Evasion",      Win,   "dossier « .. » interdit"},
    {"Sous/../../x",     Win,   "dossier « .. » interdit"},
    {"./Prog",           Posix, "dossier « . » interdit"},
    {"Sous/./Prog",      Win,   "dossier « . » interdit"},
    {"..",               Posix, "dossier « .. » interdit"},
    {"/tmp/Prog",        Posix, "chemin absolu"},
    {"/Prog",            Win,   "chemin absolu"},
    {"\\Prog",           Win,   "chemin absolu"},
    {"\\\\serveur\\p\\x", Win,  "chemin absolu"},
    {"C:/Prog",          Win,   "lecteur « C: »"},
    {"d:Prog",           Win,   "lecteur « d: »"},
    {"Sous//Prog",       Posix, "séparateur doublé ou en fin de nom"},
    {"Sous\\/Prog",      Win,   "séparateur doublé ou en fin de nom"},
    {"Prog/",            Posix, "séparateur doublé ou en fin de nom"},
    {"Prog\\",           Win,   "séparateur doublé ou en fin de nom"},
    // The "/"-form of the tool reads a backslash as a separator on Linux too.
    {"Sous\\Test2",      Posix, "caractère « \\ » interdit"},
    {"..\\Evasion",      Posix, "caractère « \\ » interdit"},
    // What Windows refuses in a name.
    {"Prog?",            Win,   "caractère « ? » interdit"},
    {"a<b",              Win,   "caractère « < » interdit"},
    {"a>b",              Win,   "caractère « > » interdit"},
    {"a:b",              Win,   "lecteur « a: »"},
    {"Prog:1",           Win,   "caractère « : » interdit"},
    {"a\"b",             Win,   "caractère « \" » interdit"},
    {"a|b",              Win,   "caractère « | » interdit"},
    {"a*b",              Win,   "caractère « * » interdit"},
    {"a\tb",             Win,   "caractère de contrôle interdit"},
    {"a\x1f" "b",        Win,   "caractère de contrôle interdit"},
    {"Prog.",            Win,   "« Prog. » finit par un point ou une espace"},
    {"Sous /Prog",       Win,   "« Sous  » finit par un point ou une espace"},
    {"CON",              Win,   "« CON » est un nom réservé de Windows"},
    {"con.txt",          Win,   "« con.txt » est un nom réservé de Windows"},
    {"Sous/Aux",         Win,   "« Aux » est un nom réservé de Windows"},
    {"nul.tar.gz",       Win,   "« nul.tar.gz » est un nom réservé de Windows"},
    {"PRN",              Win,   "« PRN » est un nom réservé de Windows"},
    {"com1",             Win,   "« com1 » est un nom réservé de Windows"},
    {"LPT9.ino",         Win,   "« LPT9.ino » est un nom réservé de Windows"},
    {"",                 Posix, "nom vide"},
};
// clang-format on

TEST(NameProblem, TableOfCasesForBothRules) {
    // The Windows rows mark out some close limits. Reserved names are matched whatever their case
    // and up to the first dot, so nul.tar.gz is refused, while CONSOLE, COM10 and LPT0 pass. One
    // letter before a colon is reported as a drive, as in "a:b", but "Prog:1" is reported for its
    // character. Each part of a nested name is checked, which is why "Sous/Aux" fails.
    for (const NameCase& c : kNameCases) {
        const auto problem = nameProblem(c.name, c.rules);
        const char* rules = c.rules == Win ? "Windows" : "Posix";
        // The two branches keep the messages useful: an accepted name that should be refused shows
        // up as <accepted>, and a refused name that should pass prints its problem. The problem is
        // dereferenced only when the check has failed, so it holds a value there.
        if (c.problem)
            EXPECT_EQ(problem.value_or("<accepted>"), c.problem)
                << rules << " « " << c.name << " »";
        else
            EXPECT_FALSE(problem) << rules << " « " << c.name << " » refused: " << *problem;
    }
}

TEST(NameProblem, NulCharacterIsRefusedEverywhere) {
    // The length is given because building from the literal alone would stop at the nul and leave
    // "Prog", an accepted name. The six characters are the four of Prog, the nul and the x. The
    // table cannot hold this case, as its names are plain C strings.
    const std::string name("Prog\0x", 6);
    // An accepted name would turn into an empty text here and fail the comparison.
    EXPECT_EQ(nameProblem(name, Posix).value_or(""), "caractère nul interdit");
    EXPECT_EQ(nameProblem(name, Win).value_or(""), "caractère nul interdit");
}

TEST(NameProblem, MessagesNameWhatWasTyped) {
    // nameProblem gives the bare reason, and these two functions put in front of it whether a
    // program or a board version was being named. The reason itself must come through unchanged.
    EXPECT_EQ(programNameMessage("chemin absolu"), "Nom de programme invalide : chemin absolu");
    EXPECT_EQ(boardNameMessage("chemin absolu"),
              "Nom de version de carte invalide : chemin absolu");
}

} // namespace
