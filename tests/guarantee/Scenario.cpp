/*
 * Builds a small world of board versions, programs and configuration files for one case, then runs
 * that case's operation on it. The constructor lays out the files, and cartes_ records where the
 * board versions ended up. The request methods derive their paths from that world, and run passes
 * the matching request to the operation and reduces its result to an Outcome. Since run changes
 * the files on disk although it is const, a fresh start needs a new Scenario.
 */
#include "Scenario.h"

#include "workspace/operations/BoardChoice.h"
#include "workspace/operations/Moving.h"

namespace orvelin::guarantee {

// The values go in unquoted, at two spaces per level, so each must be readable as a plain scalar.
std::string config(const std::string& data, const std::string& user, const std::string& fontSize) {
    return "directories:\n  data: " + data + "\n  user: " + user +
           "\neditor:\n  font_size: " + fontSize + "\nlocale: fr\n";
}

Scenario::Scenario(const Case& c) : case_(c) {
    for (const char* f : {"Cartes/V1", "Cartes/V2", "ide", "Applis/Prog A/Docs/Prog A_v1",
                          "Applis/Prog B/Docs/Prog B_v1"})
        fs::create_directories(w_.at(f));
    writeBytes(w_.at("Applis/Prog A/Docs/Prog A_v1/Prog A_v1.ino"), "//Prog A_v1.ino\n");
    writeBytes(w_.at("Applis/Prog B/Docs/Prog B_v1/Prog B_v1.ino"), "//Prog B_v1.ino\n");
    // Taken before any rename below, so every configuration made from it names the folder
    // "Cartes".
    const std::string v1 = w_.text("Cartes/V1");
    for (const char* prog : {"Prog A", "Prog B"})
        writeBytes(w_.at(std::string("Applis/") + prog + "/" + kYaml),
                   config(v1, w_.text(std::string("Applis/") + prog), "12"));
    std::string ide;
    // The IDE's file has font size 20 where the copies have 12, so even for Same its bytes differ
    // from Prog B's copy. For None it names neither a board version of this world nor one of its
    // programs.
    switch (c.owner) {
    case Owner::Other:
        ide = config(v1, w_.text("Applis/Prog A"), "20");
        break;
    case Owner::Same:
        ide = config(v1, w_.text("Applis/Prog B"), "20");
        break;
    case Owner::None:
        ide = config(w_.text("Arduino15"), w_.text("Arduino"), "20");
        break;
    }
    writeBytes(w_.at(std::string("ide/") + kYaml), ide);
    w_.ideReads(w_.at(std::string("ide/") + kYaml));
    if (c.operation == Operation::ReopenRepair) {
        // The copies and the IDE's file name a board-versions folder that was moved.
        fs::rename(w_.at("Cartes"), w_.at("Cartes d\u00e9plac\u00e9es"));
        // The requests use the folder's new name from here on, while the configurations already
        // written keep the old one. That mismatch is what the repair case is about.
        cartes_ = "Cartes d\u00e9plac\u00e9es";
    }
    if (c.operation == Operation::TrashVersion) {
        // Gives V2 some content, so that the version put in the trash is more than an empty
        // folder. The parents must exist before the file is written.
        const fs::path platform =
            w_.at(std::string("Cartes/") + kTrashedVersion) / pathOf(kTrashedFile);
        fs::create_directories(platform.parent_path());
        writeBytes(platform, "name=Arduino AVR Boards\nversion=1.8.6\n");
#ifndef _WIN32
        // Never the user's own trash.
        fs::create_directories(w_.at(std::string(kTrashFolder) + "/files"));
        fs::create_directories(w_.at(std::string(kTrashFolder) + "/info"));
        // The desktop's trash is the folder "Trash" below XDG_DATA_HOME, so the variable is set to
        // the parent of kTrashFolder.
        w_.setVariable("XDG_DATA_HOME", textOf(w_.at(kTrashFolder).parent_path()));
#endif
    }
}

// Relative to the world's root with forward slashes, the same form as the keys of tree(), so the
// result can be looked up there. Moves and reopenings share the default, Prog B's copy.
std::string Scenario::published() const {
    switch (case_.operation) {
    case Operation::Create:
    case Operation::CreateNewBoard:
        return std::string("Applis/Prog C/") + kYaml;
    case Operation::TrashVersion:
        return "";
    default:
        return std::string("Applis/Prog B/") + kYaml;
    }
}

CreationRequest Scenario::request(const std::string& name, const std::string& selection,
                                  const std::string& typed) const {
    return w_.creationRequest(w_.text(cartes_), w_.text("Applis"), w_.text("ide"),
                              w_.text(std::string("ide/") + kYaml), name, selection, typed);
}

CreationRequest Scenario::creationRequest() const {
    // For a new board the selection is kAutreCarte and the name comes from the typed text, "V 3";
    // otherwise the selection is the existing V2 and the typed text is empty. The default serves
    // Move; run does not ask for this request when reopening or trashing.
    switch (case_.operation) {
    case Operation::Create:
        return request("Prog C", "V2", "");
    case Operation::CreateNewBoard:
        return request("Prog C", std::string(kAutreCarte), "V 3");
    case Operation::MoveNewBoard:
        return request("Prog B", std::string(kAutreCarte), "V 3");
    default:
        return request("Prog B", "V2", "");
    }
}

ReopenRequest Scenario::reopenRequest() const {
    ReopenRequest r;
    r.YamlLocal = w_.text(std::string("Applis/Prog B/") + kYaml);
    r.YamlPath = w_.text("ide");
    r.ProgPath = w_.text("Applis/Prog B/Docs");
    r.AppliPath = w_.text("Applis/Prog B");
    r.RepertApplis = w_.text("Applis");
    // Follows the rename of the repair case, while the copy named in YamlLocal still refers to the
    // old folder.
    r.CartesPath = w_.text(cartes_);
    r.PathExe = w_.ideExecutable();
    return r;
}

OverviewRequest Scenario::overviewRequest() const {
    OverviewRequest r;
    r.CartesPath = w_.text(cartes_);
    r.RepertApplis = w_.text("Applis");
    r.YamlName = kYaml;
    r.YamlFile = w_.text(std::string("ide/") + kYaml);
    return r;
}

Outcome Scenario::fromCreation(const CreationOutcome& o) {
    return {o.result != CreationOutcome::Result::Undone, o.message};
}

Outcome Scenario::run() const {
    switch (case_.operation) {
    case Operation::Create:
    case Operation::CreateNewBoard: {
        // A plan that does not hold is never applied. Its error comes back with a prefix that
        // tells a refusal at planning from a message of the application itself.
        const CreationPlan plan = planCreation(creationRequest());
        if (!plan.holds())
            return {false, "refused by the plan: " + plan.ErrMsg};
        return fromCreation(applyCreation(plan));
    }
    case Operation::Move:
    case Operation::MoveNewBoard: {
        // Takes the same kind of request as a creation, but planned and applied by the functions
        // for moves.
        const MovePlan plan = planMove(creationRequest());
        if (!plan.holds())
            return {false, "refused by the plan: " + plan.ErrMsg};
        return fromCreation(applyMove(plan));
    }
    case Operation::Reopen:
    case Operation::ReopenRepair: {
        const ReopenOutcome o = reopenProgram(reopenRequest());
        return {o.done, o.message};
    }
    case Operation::TrashVersion: {
        // The version is passed beside the request, which has only the folders and the
        // configuration file.
        const TrashVersionOutcome o = trashBoardVersion(overviewRequest(), kTrashedVersion);
        return {o.done, o.message};
    }
    }
    // Reached only by a value outside the enumeration, since each case above returns; the default
    // Outcome is not done.
    return {};
}

} // namespace orvelin::guarantee
