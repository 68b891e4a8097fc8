/*
 * Resolves the chosen board version in two steps. planBoardChoice sorts the choice into a kind and
 * builds its folder under the rules it is given; resolveBoardChoice runs it with this system's
 * rules, turns each kind into fields or a message, and asks the disk only about a new version. An
 * existing entry is taken as it is, without checking that its folder is still there.
 */
#include "workspace/operations/BoardChoice.h"

#include "workspace/files/FileOps.h"
#include "workspace/messages/Message.h"
#include "workspace/program/LookAlike.h"
#include "workspace/program/NameRules.h"

#include <algorithm>
#include <filesystem>

namespace fs = std::filesystem;

namespace orvelin {

std::string listedBoardPath(std::string_view cartesPath, std::string_view entry, PathRules rules) {
    return joinSlash(cartesPath, entry, rules);
}

BoardPlan planBoardChoice(const std::optional<std::string>& selection, std::string_view typedName,
                          std::string_view cartesPath, PathRules rules) {
    BoardPlan plan;
    if (!selection)
        return plan;
    if (*selection != kAutreCarte) {
        plan.kind = BoardPlan::Kind::Existing;
        plan.name = *selection;
        plan.folder = nativeForm(joinPath(cartesPath, *selection, rules), rules);
        return plan;
    }
    std::string name(typedName);
    // Spaces go wherever they stand: " Uno R4 " becomes "UnoR4". A name of spaces alone ends up
    // empty and is refused as EmptyName, not planned as New.
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    plan.name = name;
    if (name.empty()) {
        plan.kind = BoardPlan::Kind::EmptyName;
        return plan;
    }
    plan.kind = BoardPlan::Kind::New;
    plan.folder = nativeForm(joinPath(cartesPath, name, rules), rules);
    return plan;
}

BoardResolution resolveBoardChoice(const std::optional<std::string>& selection,
                                   std::string_view typedName, std::string_view cartesPath) {
    const BoardPlan plan = planBoardChoice(selection, typedName, cartesPath, hostRules());
    BoardResolution r;
    switch (plan.kind) {
    case BoardPlan::Kind::NoChoice:
        r.ErrMsg = messageText(Msg::BoardChooseVersion);
        break;
    case BoardPlan::Kind::EmptyName:
        r.ErrMsg = messageText(Msg::BoardTypeVersionName);
        break;
    case BoardPlan::Kind::Existing:
        r.VersionCarte = plan.name;
        r.CarteSelPath = plan.folder;
        break;
    case BoardPlan::Kind::New: {
        // The whole folder here, but the bare entry for an existing version; planCreation brings
        // both to one name with lastComponent. It is set before the checks, so a refused name
        // still leaves VersionCarte filled, with CarteSelPath empty and CreaCarte false.
        r.VersionCarte = plan.folder;
        const PathRules rules = hostRules();
        // A version is one folder of the board-versions folder, which lists only those:
        // a nested one would be made inside another version's data and never offered.
        if (std::any_of(plan.name.begin(), plan.name.end(),
                        [](char c) { return isSeparator(c, hostRules()); })) {
            r.ErrMsg = boardNameMessage(messageText(Msg::NameOneFolderOnly));
            break;
        }
        std::error_code ec;
        // Anything at all there (a file, a dangling link) counts as taken, and so does a
        // folder whose name only looks different (another Unicode form).
        const std::string lookAlike = joinPath(
            cartesPath, existingSpelling(std::string(cartesPath), plan.name, rules), rules);
        if (fs::exists(fs::symlink_status(toFsPath(plan.folder), ec)) ||
            fs::exists(fs::symlink_status(toFsPath(lookAlike), ec))) {
            r.ErrMsg = messageText(Msg::BoardVersionExists, plan.name);
            break;
        }
        // Reached only when neither spelling is taken; the flag and the folder are set together,
        // as the caller needs both to make the folder.
        r.CreaCarte = true;
        r.CarteSelPath = plan.folder;
        break;
    }
    }
    return r;
}

} // namespace orvelin
