#pragma once
// The world of one operation, made the same way each time, for the tests that make each
// write of the operation fail (in this process) or kill it there (in the driver program,
// tests/guarantee/driver/orvelin_operation.cpp): the same world, and the same request
// the window would give, for both.
//   Cartes/V1, Cartes/V2          board versions ("Cartes déplacées" after a repair case's
//                                 move of the folder: the copies still name "Cartes");
//                                 for the trash, V2 holds an installed platform
//   Applis/Prog A, Applis/Prog B  two programs on V1, each with its copy and a sketch
//   ide/arduino-cli.yaml          the IDE's file: Prog A's or Prog B's state with a
//                                 preference saved since, or the IDE's own from before
// The operation works on Prog B, creates Prog C, or puts the unused V2 in the trash.

#include "GuaranteeWorld.h"

#include "workspace/operations/Creation.h"
#include "workspace/operations/Reopening.h"
#include "workspace/overview/Overview.h"

#include <string>

namespace orvelin::guarantee {

inline const char* const kYaml = "arduino-cli.yaml";

enum class Operation {
    Create,         // Prog C on V2
    CreateNewBoard, // Prog C on a new version "V 3"
    Reopen,         // "Oui" on Prog B
    ReopenRepair,   // "Oui" on Prog B after the board-versions folder was moved
    Move,           // Prog B to V2
    MoveNewBoard,   // Prog B to a new version "V 3"
    TrashVersion,   // V2 to the trash
};
// Whose state the IDE's file holds.
enum class Owner { Other, Same, None };

struct Case {
    Operation operation;
    Owner owner;
    const char* name;
};

// What an operation gave back.
struct Outcome {
    bool done = false;
    std::string message;
};

// A configuration as the IDE or the rewrite leaves it.
std::string config(const std::string& data, const std::string& user, const std::string& fontSize);

class Scenario {
public:
    explicit Scenario(const Case& c);

    // The user's files: the world less its own folders (the stand-in's, the home, the icon's).
    Tree tree() const { return snapshot(w_.root(), World::ownEntries()); }
    // The program the operation publishes: its copy, below the root ("" for the trash).
    std::string published() const;
    const World& world() const { return w_; }
    const Case& scenarioCase() const { return case_; }

    // What the window gives the operation: "Valider" (a creation or a move), "Oui", and
    // the board versions window with the version put in the trash.
    CreationRequest creationRequest() const;
    ReopenRequest reopenRequest() const;
    OverviewRequest overviewRequest() const;
    static constexpr const char* kTrashedVersion = "V2";
    // The platform file inside the trashed version, below the version's folder.
    static constexpr const char* kTrashedFile = "packages/arduino/hardware/avr/1.8.6/platform.txt";
#ifndef _WIN32
    // The desktop's trash, inside the world (XDG_DATA_HOME), made as a desktop that has
    // used it before leaves it.
    static constexpr const char* kTrashFolder = "maison/donn\u00e9es/Trash";
#endif

    // The operation in this process: the plan, then its application, as the window's
    // handler runs them.
    Outcome run() const;

private:
    CreationRequest request(const std::string& name, const std::string& selection,
                            const std::string& typed) const;
    static Outcome fromCreation(const CreationOutcome& o);

    Case case_;
    World w_;
    std::string cartes_ = "Cartes";
};

} // namespace orvelin::guarantee
